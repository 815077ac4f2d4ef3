/*
 * Fixes the memory layout of the vertex and uniform records that C++ code fills and the GPU reads
 * as raw bytes. No step converts between the two sides, so a field added, moved or resized here
 * has to change in the shader's declaration as well. A Float3 takes 16 bytes, as the asserted
 * offsets show, so a field after one starts 16 bytes further on. The static_asserts stop the build
 * when a size or a checked offset drifts; a field without an offset check is guarded by the total
 * size alone.
 */
#pragma once

// Records shared with the shaders, byte for byte (Common.glsl declares the same layouts).

#include "Math/SIMD.h"

#include <cstddef>
#include <cstdint>

namespace qz {

// Six Float3 of 16 bytes give 96. The size check cannot notice two of these equal-sized fields
// trading places, so their order has to be kept in step with the shader by hand.
struct LightUniforms {
    Float3 position;
    Float3 positionRTE;
    Float3 direction;
    Float3 diffuseColor;
    Float3 ambientColor;
    Float3 specularColor;
};
static_assert(sizeof(LightUniforms) == 96);

// The light record comes first and takes bytes 0 to 95, so growing LightUniforms shifts every
// field below it and trips the offset checks.
struct CameraUniforms {
    LightUniforms light;
    Float3 positionHigh;
    Float3 positionLow;
    Float3 position;
    float height;
    float near;
    float far;
    // Fills bytes 156 to 159, so that projMat starts at 160, a multiple of 16: height, near and
    // far take the 12 bytes from 144.
    float padding0;
    Float4x4 projMat;
    Float4x4 modelViewMat;
    Float4x4 modelViewRTEMat;
    Float4x4 projModelViewRTEMat;
    Float4x4 shadowMapProjModelViewRTEMat;
    Float4x4 orthoMat;
    Float4x4 orthoPixelMat;
    Float2 viewportSize;
    float attachmentRotation;
    float atmosphereInnerRadius;
    float atmosphereOuterRadius;
    float time;
    // Makes the tail explicit: time ends at byte 632, and these 8 bytes bring the record to 640.
    float padding1[2];
};
static_assert(sizeof(CameraUniforms) == 640);
static_assert(offsetof(CameraUniforms, positionHigh) == 96);
static_assert(offsetof(CameraUniforms, positionLow) == 112);
static_assert(offsetof(CameraUniforms, position) == 128);
static_assert(offsetof(CameraUniforms, height) == 144);
static_assert(offsetof(CameraUniforms, near) == 148);
static_assert(offsetof(CameraUniforms, far) == 152);
static_assert(offsetof(CameraUniforms, projMat) == 160);
static_assert(offsetof(CameraUniforms, modelViewMat) == 224);
static_assert(offsetof(CameraUniforms, modelViewRTEMat) == 288);
static_assert(offsetof(CameraUniforms, projModelViewRTEMat) == 352);
static_assert(offsetof(CameraUniforms, shadowMapProjModelViewRTEMat) == 416);
static_assert(offsetof(CameraUniforms, orthoMat) == 480);
static_assert(offsetof(CameraUniforms, orthoPixelMat) == 544);
static_assert(offsetof(CameraUniforms, viewportSize) == 608);
static_assert(offsetof(CameraUniforms, attachmentRotation) == 616);
static_assert(offsetof(CameraUniforms, atmosphereInnerRadius) == 620);
static_assert(offsetof(CameraUniforms, atmosphereOuterRadius) == 624);
static_assert(offsetof(CameraUniforms, time) == 628);

// The three Float3 end at 48 and uv at 56; alignment rounds the record up to 64, which is the
// stride a vertex buffer of these must use.
struct MapTileVertex {
    Float3 positionHigh;
    Float3 positionLow;
    Float3 normal;
    Float2 uv;
};
static_assert(sizeof(MapTileVertex) == 64);
static_assert(offsetof(MapTileVertex, normal) == 32 && offsetof(MapTileVertex, uv) == 48);

struct MapTileMeshUniforms {
    Float4 rasterUVOffsetAndScale;
    Float4 terrainUVOffsetAndScale;
    Float3 vertexColor;
};
static_assert(sizeof(MapTileMeshUniforms) == 48);
static_assert(offsetof(MapTileMeshUniforms, vertexColor) == 32);

struct FlatShadedPolygonMeshUniforms {
    Float4x4 projMat;
    Float4x4 viewMat;
    Float4x4 modelMat;
    Float4 color;
};
static_assert(sizeof(FlatShadedPolygonMeshUniforms) == 208);
static_assert(offsetof(FlatShadedPolygonMeshUniforms, modelMat) == 128);
static_assert(offsetof(FlatShadedPolygonMeshUniforms, color) == 192);

struct LabelVertex {
    Float2 position;
    Float2 uv;
    Float4 textColor;
    Float4 outlineColor;
};
static_assert(sizeof(LabelVertex) == 48);
static_assert(offsetof(LabelVertex, uv) == 8 && offsetof(LabelVertex, textColor) == 16);
static_assert(offsetof(LabelVertex, outlineColor) == 32);

struct LabelUniforms {
    // One byte of flag and three of padding; the shader reads the four bytes as one number.
    std::uint8_t isStroke = 0;
    std::uint8_t padding[3] = {0, 0, 0};
    float buffer = 0;
    float gamma = 0;
};
static_assert(sizeof(LabelUniforms) == 12);
static_assert(offsetof(LabelUniforms, buffer) == 4 && offsetof(LabelUniforms, gamma) == 8);

// A corner of a sprite's screen-space quad: viewport points from the top-left, image uv from its top-left.
struct SpriteVertex {
    Float2 position;
    Float2 uv;
};
static_assert(sizeof(SpriteVertex) == 16);

// Same shape as MapTileVertex, with three Float3 and a Float2: the fields use 56 bytes and the
// stride is 64.
struct ModelVertex {
    Float3 position;
    Float3 normal;
    Float3 tangent;
    Float2 uv;
};
static_assert(sizeof(ModelVertex) == 64);
static_assert(offsetof(ModelVertex, tangent) == 32 && offsetof(ModelVertex, uv) == 48);

// A Float3x3 is stored as three 16-byte vectors, not nine packed floats: normalMat runs from 64 to
// 112, which is where tintColor starts. Copying 36 packed bytes into it would misplace the later
// vectors.
struct ModelMeshInstanceUniforms {
    Float4x4 modelMat;
    Float3x3 normalMat;
    Float3 tintColor;
};
static_assert(sizeof(ModelMeshInstanceUniforms) == 128);
static_assert(offsetof(ModelMeshInstanceUniforms, normalMat) == 64);
static_assert(offsetof(ModelMeshInstanceUniforms, tintColor) == 112);

struct MarkerAttachmentVertex {
    Float3 position;
    Float2 uv;
};
static_assert(sizeof(MarkerAttachmentVertex) == 32);
static_assert(offsetof(MarkerAttachmentVertex, uv) == 16);

// The matrix ends at 64 and the float at 68, but the record is padded to 80. Records laid end to
// end in a buffer therefore lie 80 bytes apart, and that is the step for computing an instance's
// offset.
struct MarkerAttachmentUniforms {
    Float4x4 modelMat;
    alignas(16) float rotationSpeed;
};
static_assert(sizeof(MarkerAttachmentUniforms) == 80);
static_assert(offsetof(MarkerAttachmentUniforms, rotationSpeed) == 64);

// Every vertex carries the points before and after its own, so a vertex shader can work out the
// line's direction without access to other vertices. Six Float3 take 96 bytes and the colour 16,
// hence 112.
struct PolylineMeshVertex {
    Float3 prevPosHigh;
    Float3 prevPosLow;
    Float3 currPosHigh;
    Float3 currPosLow;
    Float3 nextPosHigh;
    Float3 nextPosLow;
    Float4 color;
};
static_assert(sizeof(PolylineMeshVertex) == 112);
static_assert(offsetof(PolylineMeshVertex, nextPosLow) == 80 && offsetof(PolylineMeshVertex, color) == 96);

struct PolygonMeshVertex {
    Float3 positionHigh;
    Float3 positionLow;
    Float3 normal;
    Float4 color;
};
static_assert(sizeof(PolygonMeshVertex) == 64);
static_assert(offsetof(PolygonMeshVertex, color) == 48);

struct ARMapTileMeshUniforms {
    Float4x4 modelMat;
};
static_assert(sizeof(ARMapTileMeshUniforms) == 64);

} // namespace qz
