// Atmosphere shell (1.025 Earth radii, centred on the globe). Only the direction of each view ray
// matters to the fragment shader, so either half of the shell may carry it.

layout(std430, binding = 0) readonly buffer AtmosphereVertexBuffer {
    vec4 positions[];
};
CAMERA_BLOCK(CameraVertexBlock, 1);

layout(location = 0) out vec3 vEyeOffset;

void main() {
    vec3 eyeOffset = positions[gl_VertexID].xyz - camera.position;
    gl_Position = camera.projModelViewRTEMat * vec4(eyeOffset, 1.0);
    vEyeOffset = eyeOffset;
}
