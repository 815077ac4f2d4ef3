// Filled and extruded polygons (airport plans and the like), per-vertex colour and normal.

layout(std430, binding = 0) readonly buffer PolygonVertexBuffer {
    PolygonMeshVertex vertices[];
};
CAMERA_BLOCK(CameraVertexBlock, 1);

layout(location = 0) out vec4 vColor;
layout(location = 1) out vec3 vNormal;
layout(location = 2) out vec3 vEyeOffset;
LOGARITHMIC_DEPTH_VARYINGS;

// Flat polygons lie on the tile surface but are triangulated differently, and a large flat triangle
// (an airfield kilometres across) is a chord that sags below the curved tiles by up to a metre or two.
const float DECAL_DEPTH_PULL = 1.0e-3;

void main() {
    PolygonMeshVertex vertex = vertices[QZ_VERTEX_ID];
    vec3 eyeOffset =
        relativeToEye(vertex.positionHigh, vertex.positionLow, camera.positionHigh, camera.positionLow);
    gl_Position =
        sceneClipPosition(camera.projModelViewRTEMat * vec4(pullTowardsEye(eyeOffset, DECAL_DEPTH_PULL), 1.0),
                          camera.near, camera.far);
    vClipW = gl_Position.w;
    vDepthScale = logarithmicDepthScale(camera.far);
    vColor = vertex.color;
    vNormal = vertex.normal;
    vEyeOffset = eyeOffset;
}
