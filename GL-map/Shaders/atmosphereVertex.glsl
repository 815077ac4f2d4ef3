// Atmosphere shell (1.025 Earth radii, centred on the globe). Only the direction of each view ray
// matters to the fragment shader, so either half of the shell may carry it. The fragment shader
// writes its own depth, so the far plane must not cut the shell: from four Earth radii away its far
// half lies beyond it.

layout(std430, binding = 0) readonly buffer AtmosphereVertexBuffer {
    vec4 positions[];
};
CAMERA_BLOCK(CameraVertexBlock, 1);

layout(location = 0) out vec3 vEyeOffset;

void main() {
    vec3 eyeOffset = positions[QZ_VERTEX_ID].xyz - camera.position;
    vec4 clip = camera.projModelViewRTEMat * vec4(eyeOffset, 1.0);
    gl_Position = withinFarPlane(sceneClipPosition(clip, camera.near, camera.far));
    vEyeOffset = eyeOffset;
}
