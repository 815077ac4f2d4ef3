// Propeller and rotor discs: a quad in the model's space, spun about its own axis by the renderer's
// attachment rotation times the attachment's speed, and drawn once per aircraft instance.

layout(std430, binding = 0) readonly buffer AttachmentVertexBuffer {
    MarkerAttachmentVertex vertices[];
};
CAMERA_BLOCK(CameraVertexBlock, 1);
layout(std430, binding = 2) readonly buffer ModelInstanceBuffer {
    ModelMeshInstanceUniforms instances[];
};
layout(std140, binding = 3) uniform MarkerAttachmentBlock {
    MarkerAttachmentUniforms attachment;
};

layout(location = 0) out vec2 vUV;
layout(location = 1) out vec3 vNormal;
layout(location = 2) out vec3 vEyeOffset;

void main() {
    MarkerAttachmentVertex vertex = vertices[gl_VertexID];
    ModelMeshInstanceUniforms instance = instances[gl_InstanceID];

    float angle = camera.attachmentRotation * attachment.rotationSpeed;
    float c = cos(angle);
    float s = sin(angle);
    vec3 spun = vec3(c * vertex.position.x - s * vertex.position.y,
                     s * vertex.position.x + c * vertex.position.y, vertex.position.z);
    vec4 modelPosition = attachment.modelMat * vec4(spun, 1.0);
    vec3 eyeOffset = (instance.modelMat * modelPosition).xyz;

    gl_Position = camera.projModelViewRTEMat * vec4(eyeOffset, 1.0);
    vUV = vertex.uv;
    vNormal = instance.normalMat * (mat3(attachment.modelMat) * vec3(0.0, 0.0, 1.0));
    vEyeOffset = eyeOffset;
}
