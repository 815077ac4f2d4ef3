// Spheres and other flat-shaded meshes placed by their model matrix (the sun among them).

layout(std430, binding = 0) readonly buffer FlatShadedVertexBuffer {
    vec4 positions[];
};
CAMERA_BLOCK(CameraVertexBlock, 1);
layout(std140, binding = 2) uniform FlatShadedPolygonMeshBlock {
    FlatShadedPolygonMeshUniforms mesh;
};

layout(location = 0) out vec3 vEyeOffset;
layout(location = 1) flat out vec4 vColor;

void main() {
    vec3 world = (mesh.modelMat * vec4(positions[gl_VertexID].xyz, 1.0)).xyz;
    vec3 eyeOffset = world - camera.position;
    gl_Position = camera.projModelViewRTEMat * vec4(eyeOffset, 1.0);
    vEyeOffset = eyeOffset;
    vColor = mesh.color;
}
