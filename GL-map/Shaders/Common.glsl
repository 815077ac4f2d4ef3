// Shared prelude of every shader function. The engine's library prepends the version line, the two
// function-constant defines, QZ_VERTEX_SHADER or QZ_FRAGMENT_SHADER and the precision statements, then
// appends the function's own file.
//
// Records are read exactly as the engine writes them: three-component vectors take 16 bytes. Records
// read per vertex or per instance are std430 storage buffers; single structures are std140 uniform
// blocks. Offsets in bytes are noted beside every member.

// ---------------------------------------------------------------------------------------------------
// Uniform records

struct LightUniforms {  // 96 bytes
    vec3 position;      // 0
    vec3 positionRTE;   // 16
    vec3 direction;     // 32, unit vector from the globe centre towards the sun
    vec3 diffuseColor;  // 48
    vec3 ambientColor;  // 64
    vec3 specularColor; // 80
};

// CameraUniforms (640 bytes). Spelled as block members rather than a struct so that every stage can
// name its own block instance `camera`: block names must differ per stage, instance names need not.
// A float after a vec3 would slide into the vec3's fourth slot, hence the explicit padding.
#define CAMERA_UNIFORMS_MEMBERS                                                                              \
    LightUniforms light;               /* 0 */                                                               \
    vec3 positionHigh;                 /* 96 */                                                              \
    vec3 positionLow;                  /* 112 */                                                             \
    vec3 position;                     /* 128 */                                                             \
    float paddingAfterPosition;        /* 140 */                                                             \
    float height;                      /* 144 */                                                             \
    float near;                        /* 148 */                                                             \
    float far;                         /* 152 */                                                             \
    float paddingAfterFar;             /* 156 */                                                             \
    mat4 projMat;                      /* 160 */                                                             \
    mat4 modelViewMat;                 /* 224 */                                                             \
    mat4 modelViewRTEMat;              /* 288 */                                                             \
    mat4 projModelViewRTEMat;          /* 352 */                                                             \
    mat4 shadowMapProjModelViewRTEMat; /* 416 */                                                             \
    mat4 orthoMat;                     /* 480 */                                                             \
    mat4 orthoPixelMat;                /* 544 */                                                             \
    vec2 viewportSize;                 /* 608 */                                                             \
    float attachmentRotation;          /* 616 */                                                             \
    float atmosphereInnerRadius;       /* 620 */                                                             \
    float atmosphereOuterRadius;       /* 624 */                                                             \
    float time;                        /* 628 */

// Declares the camera uniform block as `camera`. Vertex stage: binding 1 (2 for labels); fragment
// stage: binding 8.
// clang-format off
#define CAMERA_BLOCK(blockName, bindingIndex) \
    layout(std140, binding = bindingIndex) uniform blockName { CAMERA_UNIFORMS_MEMBERS } camera
// clang-format on

struct MapTileMeshUniforms {      // 48 bytes
    vec4 rasterUVOffsetAndScale;  // 0: offset.xy, scale.zw
    vec4 terrainUVOffsetAndScale; // 16
    vec3 vertexColor;             // 32
};

struct FlatShadedPolygonMeshUniforms { // 208 bytes
    mat4 projMat;                      // 0
    mat4 viewMat;                      // 64
    mat4 modelMat;                     // 128
    vec4 color;                        // 192
};

// `buffer` is a keyword in GLSL, hence `sdfBuffer`. `isStroke` is a one-byte Bool followed by three
// padding bytes: only its low byte is meaningful.
struct LabelUniforms { // 12 bytes
    uint isStroke;     // 0
    float sdfBuffer;   // 4
    float gamma;       // 8
};

struct MarkerAttachmentUniforms { // 80 bytes
    mat4 modelMat;                // 0
    float rotationSpeed;          // 64
};

struct ARMapTileMeshUniforms { // 64 bytes
    mat4 modelMat;             // 0
};

// Per-instance record of the marker manager's shared buffer.
struct ModelMeshInstanceUniforms { // 128 bytes
    mat4 modelMat;                 // 0, translation already relative to the eye
    mat3 normalMat;                // 64, three 16-byte columns
    vec3 tintColor;                // 112
};

// ---------------------------------------------------------------------------------------------------
// Vertex records

struct MapTileVertex { // 64 bytes
    vec3 positionHigh; // 0
    vec3 positionLow;  // 16
    vec3 normal;       // 32
    vec2 uv;           // 48, v = 1 on the tile's north edge
};

struct ModelVertex { // 64 bytes
    vec3 position;   // 0
    vec3 normal;     // 16
    vec3 tangent;    // 32
    vec2 uv;         // 48, v pointing up the image
};

struct MarkerAttachmentVertex { // 32 bytes
    vec3 position;              // 0
    vec2 uv;                    // 16
};

struct PolylineMeshVertex { // 112 bytes
    vec3 prevPosHigh;       // 0
    vec3 prevPosLow;        // 16
    vec3 currPosHigh;       // 32
    vec3 currPosLow;        // 48
    vec3 nextPosHigh;       // 64
    vec3 nextPosLow;        // 80
    vec4 color;             // 96
};

struct PolygonMeshVertex { // 64 bytes
    vec3 positionHigh;     // 0
    vec3 positionLow;      // 16
    vec3 normal;           // 32
    vec4 color;            // 48
};

struct LabelVertex {   // 48 bytes
    vec2 position;     // 0, viewport points, origin top-left, y down
    vec2 uv;           // 8, origin at the atlas's top-left
    vec4 textColor;    // 16
    vec4 outlineColor; // 32
};

// Screen-space textured quad of a sprite.
struct SpriteVertex { // 16 bytes
    vec2 position;    // 0, viewport points, origin top-left, y down
    vec2 uv;          // 8, origin at the image's top-left
};

// ---------------------------------------------------------------------------------------------------
// Draw bases

#ifdef QZ_VERTEX_SHADER
// First vertex and first instance of the draw. GL ES draws have neither, so the encoder sets them
// here; vertex stages read their records at QZ_VERTEX_ID and QZ_INSTANCE_ID.
uniform ivec2 qzDrawBase;
#define QZ_VERTEX_ID (gl_VertexID + qzDrawBase.x)
#define QZ_INSTANCE_ID (gl_InstanceID + qzDrawBase.y)
#endif

// ---------------------------------------------------------------------------------------------------
// Helpers

// World positions arrive split into high and low floats; subtracting the eye's split part by part
// keeps the precision that a single float loses at globe scale.
vec3 relativeToEye(vec3 positionHigh, vec3 positionLow, vec3 eyeHigh, vec3 eyeLow) {
    return (positionHigh - eyeHigh) + (positionLow - eyeLow);
}

// Moving a point along its own view ray leaves its screen position untouched and only brings its
// depth forward: decals and lines lying on the tiles then win the depth test instead of flickering.
vec3 pullTowardsEye(vec3 eyeOffset, float fraction) {
    return eyeOffset * (1.0 - fraction);
}

// Depth. The near plane sits at 0.01 world units and the far plane at four Earth radii: GL's own depth
// mapping would leave one depth-buffer step per ~350 world units at globe distances, and aircraft,
// lines and tiles would fight. The engine picks one of two remedies:
// - QZ_REVERSED_DEPTH 1 (clip control available): clip depth runs from 1 at the near plane to 0 at the
//   far plane into a float depth buffer, whose steps then stay a ten-millionth of the distance. Clip z is
//   derived from the view distance w rather than from the projection's z, which has already lost the
//   digits that matter.
// - QZ_REVERSED_DEPTH 0: clip depth as the projection gives it, and every fragment of scene geometry
//   writes log2(1 + w) / log2(1 + far) instead, which keeps a step below a millionth of the distance.
// Scene vertex shaders pass their position through sceneClipPosition() and hand w and the scale to the
// fragment stage through LOGARITHMIC_DEPTH_VARYINGS; scene fragment shaders call writeSceneDepth().
#ifndef QZ_REVERSED_DEPTH
#define QZ_REVERSED_DEPTH 0
#endif

#ifdef QZ_VERTEX_SHADER
#define LOGARITHMIC_DEPTH_VARYINGS                                                                           \
    layout(location = 6) out float vClipW;                                                                   \
    layout(location = 7) flat out float vDepthScale
#else
#define LOGARITHMIC_DEPTH_VARYINGS                                                                           \
    layout(location = 6) in float vClipW;                                                                    \
    layout(location = 7) flat in float vDepthScale
#endif

float logarithmicDepthScale(float far) {
    return 1.0 / log2(1.0 + far);
}

float logarithmicDepth(float clipW, float scale) {
    return clamp(log2(1.0 + max(clipW, 0.0)) * scale, 0.0, 1.0);
}

vec4 sceneClipPosition(vec4 clip, float near, float far) {
#if QZ_REVERSED_DEPTH
    clip.z = near * (far - clip.w) / (far - near);
#endif
    return clip;
}

#ifdef QZ_FRAGMENT_SHADER
void writeSceneDepth(float clipW, float depthScale) {
#if !QZ_REVERSED_DEPTH
    gl_FragDepth = logarithmicDepth(clipW, depthScale);
#endif
}
#endif

// Clip z just short of the far plane, for geometry drawn against the cleared depth (the sky).
float farPlaneClipZ(float clipW) {
#if QZ_REVERSED_DEPTH
    return 1.0e-6 * clipW;
#else
    return 0.99999 * clipW;
#endif
}

// Screen overlays (labels, sprites; orthographic, w = 1) and the atmosphere sit just behind the near
// plane, in front of any scene depth.
#if QZ_REVERSED_DEPTH
const float OVERLAY_CLIP_Z = 0.999;
#else
const float OVERLAY_CLIP_Z = -0.999;
#endif

// Textures are stored with their top row first, so coordinates whose v points up the image flip.
vec2 imageUV(vec2 uvUp) {
    return vec2(uvUp.x, 1.0 - uvUp.y);
}

// Decoded images carry premultiplied colour, while blending here takes straight colour and alpha.
vec4 unpremultiplied(vec4 color) {
    return color.a > 0.0 ? vec4(color.rgb / color.a, color.a) : vec4(0.0);
}

float maxComponent(vec3 v) {
    return max(v.x, max(v.y, v.z));
}

// Light falling on the globe's surface at `normal`: full daylight with a slight fall-off towards the
// terminator, a warm band at dusk and a dim blue night that keeps the map readable.
vec3 globeLight(vec3 normal, LightUniforms light) {
    float sunHeight = dot(normal, light.direction);
    float day = smoothstep(-0.12, 0.22, sunHeight);
    vec3 daylight = light.ambientColor + light.diffuseColor * (0.6 * sqrt(clamp(sunHeight, 0.0, 1.0)));
    vec3 night = light.ambientColor * vec3(0.3, 0.34, 0.48);
    float dusk = 4.0 * day * (1.0 - day);
    vec3 duskTint = mix(vec3(1.0), vec3(1.0, 0.84, 0.68), 0.35 * dusk);
    return mix(night, daylight, day) * duskTint;
}

// Shading of solid objects: Lambert with a sky-versus-ground ambient (so that shapes still read with
// the sun straight behind the viewer) and a Blinn-Phong highlight.
vec3 shadeSolid(vec3 albedo, vec3 normal, vec3 toEye, vec3 up, LightUniforms light, float shininess) {
    float diffuse = max(dot(normal, light.direction), 0.0);
    float sky = 0.5 + 0.5 * dot(normal, up);
    vec3 ambient = light.ambientColor * mix(0.55, 0.95, sky);
    vec3 halfway = normalize(light.direction + toEye);
    float highlight = diffuse > 0.0 ? pow(max(dot(normal, halfway), 0.0), shininess) : 0.0;
    return albedo * (ambient + light.diffuseColor * diffuse * 0.7) + light.specularColor * highlight;
}
