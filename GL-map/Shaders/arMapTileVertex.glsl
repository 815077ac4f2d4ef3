// One slab of the table map: the textured top face and its earth-coloured sides and bottom, told
// apart by the face flag (1 top, -1 elsewhere).

layout(location = 0) in vec4 positionAndFace;
layout(location = 1) in vec2 uv;

CAMERA_BLOCK(CameraVertexBlock, 1);
layout(std140, binding = 2) uniform ARMapTileMeshBlock {
    ARMapTileMeshUniforms tile;
};

layout(location = 0) out vec2 vUV;
layout(location = 1) flat out float vFace;
layout(location = 2) out vec3 vEyeOffset;
LOGARITHMIC_DEPTH_VARYINGS;

void main() {
    vec3 tablePosition = (tile.modelMat * vec4(positionAndFace.xyz, 1.0)).xyz;
    vec3 eyeOffset = tablePosition - camera.position;
    gl_Position =
        sceneClipPosition(camera.projModelViewRTEMat * vec4(eyeOffset, 1.0), camera.near, camera.far);
    vClipW = gl_Position.w;
    vDepthScale = logarithmicDepthScale(camera.far);
    vUV = uv;
    vFace = positionAndFace.w;
    vEyeOffset = eyeOffset;
}
