// Spheres and other flat-shaded meshes placed by their model matrix (the sun among them). The light
// travels with the varyings: these meshes bind no fragment buffer.

layout(std430, binding = 0) readonly buffer FlatShadedVertexBuffer {
    vec4 positions[];
};
CAMERA_BLOCK(CameraVertexBlock, 1);
layout(std140, binding = 2) uniform FlatShadedPolygonMeshBlock {
    FlatShadedPolygonMeshUniforms mesh;
};

layout(location = 0) out vec3 vEyeOffset;
layout(location = 1) flat out vec4 vColor;
layout(location = 2) flat out vec3 vLightDirection;
layout(location = 3) flat out vec3 vAmbientColor;
layout(location = 4) flat out vec3 vDiffuseColor;
LOGARITHMIC_DEPTH_VARYINGS;

void main() {
    vec3 world = (mesh.modelMat * vec4(positions[QZ_VERTEX_ID].xyz, 1.0)).xyz;
    vec3 eyeOffset = world - camera.position;
    gl_Position =
        sceneClipPosition(camera.projModelViewRTEMat * vec4(eyeOffset, 1.0), camera.near, camera.far);
    vClipW = gl_Position.w;
    vDepthScale = logarithmicDepthScale(camera.far);
    vEyeOffset = eyeOffset;
    vColor = mesh.color;
    vLightDirection = camera.light.direction;
    vAmbientColor = camera.light.ambientColor;
    vDiffuseColor = camera.light.diffuseColor;
}
