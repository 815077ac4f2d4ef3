// Distant aircraft: the coarsest level of detail, diffuse texture only.

layout(std430, binding = 0) readonly buffer ModelVertexBuffer {
    ModelVertex vertices[];
};
CAMERA_BLOCK(CameraVertexBlock, 1);
layout(std430, binding = 2) readonly buffer ModelInstanceBuffer {
    ModelMeshInstanceUniforms instances[];
};

layout(location = 0) out vec2 vUV;
layout(location = 1) out vec3 vNormal;
layout(location = 2) out vec3 vEyeOffset;
LOGARITHMIC_DEPTH_VARYINGS;

void main() {
    ModelVertex vertex = vertices[QZ_VERTEX_ID];
    ModelMeshInstanceUniforms instance = instances[QZ_INSTANCE_ID];
    vec3 eyeOffset = (instance.modelMat * vec4(vertex.position, 1.0)).xyz;
    gl_Position =
        sceneClipPosition(camera.projModelViewRTEMat * vec4(eyeOffset, 1.0), camera.near, camera.far);
    vClipW = gl_Position.w;
    vDepthScale = logarithmicDepthScale(camera.far);
    vUV = imageUV(vertex.uv);
    vNormal = instance.normalMat * vertex.normal;
    vEyeOffset = eyeOffset;
}
