// Propeller and rotor discs: a quad in the model's space, spun about its own axis by the renderer's
// attachment rotation times the attachment's speed, and drawn once per aircraft instance. The quad is
// flat, so its light is worked out here: attachments bind no fragment buffer.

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
layout(location = 1) out vec3 vLight;
LOGARITHMIC_DEPTH_VARYINGS;

const float DISC_SHININESS = 8.0;

void main() {
    MarkerAttachmentVertex vertex = vertices[QZ_VERTEX_ID];
    ModelMeshInstanceUniforms instance = instances[QZ_INSTANCE_ID];

    float angle = camera.attachmentRotation * attachment.rotationSpeed;
    float c = cos(angle);
    float s = sin(angle);
    vec3 spun = vec3(c * vertex.position.x - s * vertex.position.y,
                     s * vertex.position.x + c * vertex.position.y, vertex.position.z);
    vec4 modelPosition = attachment.modelMat * vec4(spun, 1.0);
    vec3 eyeOffset = (instance.modelMat * modelPosition).xyz;

    gl_Position =
        sceneClipPosition(camera.projModelViewRTEMat * vec4(eyeOffset, 1.0), camera.near, camera.far);
    vClipW = gl_Position.w;
    vDepthScale = logarithmicDepthScale(camera.far);
    vUV = vertex.uv;

    vec3 toEye = normalize(-eyeOffset);
    vec3 normal = normalize(instance.normalMat * (mat3(attachment.modelMat) * vec3(0.0, 0.0, 1.0)));
    normal = dot(normal, toEye) < 0.0 ? -normal : normal;
    vec3 up = normalize(eyeOffset + camera.position);
    vLight = shadeSolid(vec3(1.0), normal, toEye, up, camera.light, DISC_SHININESS);
}
