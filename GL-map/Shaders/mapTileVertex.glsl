// Globe tiles and the two pole caps: relative-to-eye positions, raster coordinates into the tile's
// image (or an ancestor's, for proxies) and the cap colour.

layout(std430, binding = 0) readonly buffer MapTileVertexBuffer {
    MapTileVertex vertices[];
};
CAMERA_BLOCK(CameraVertexBlock, 1);
layout(std140, binding = 2) uniform MapTileMeshBlock {
    MapTileMeshUniforms mesh;
};

layout(location = 0) out vec2 vRasterUV;
layout(location = 1) out vec3 vNormal;
layout(location = 2) flat out vec3 vVertexColor;
LOGARITHMIC_DEPTH_VARYINGS;

void main() {
    MapTileVertex vertex = vertices[QZ_VERTEX_ID];
    vec3 eyeOffset =
        relativeToEye(vertex.positionHigh, vertex.positionLow, camera.positionHigh, camera.positionLow);
    gl_Position =
        sceneClipPosition(camera.projModelViewRTEMat * vec4(eyeOffset, 1.0), camera.near, camera.far);
    vClipW = gl_Position.w;
    vDepthScale = logarithmicDepthScale(camera.far);

    vec4 raster = mesh.rasterUVOffsetAndScale;
    // Tile imagery is uploaded bottom row first, so v = 1 (the north edge) is the image's top row.
    vRasterUV = raster.xy + raster.zw * vertex.uv;
    vNormal = vertex.normal;
    vVertexColor = mesh.vertexColor;
}
