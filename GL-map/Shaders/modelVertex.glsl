// Instanced aircraft models: one instance per marker, placed by its relative-to-eye model matrix.

#define HAS_NORMAL_MAP FUNCTION_CONSTANT_0
#define HAS_MASK FUNCTION_CONSTANT_1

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
layout(location = 3) flat out vec3 vTintColor;
#if HAS_NORMAL_MAP
layout(location = 4) out vec3 vTangent;
#endif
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
    vTintColor = instance.tintColor;
#if HAS_NORMAL_MAP
    vTangent = mat3(instance.modelMat) * vertex.tangent;
#endif
}
