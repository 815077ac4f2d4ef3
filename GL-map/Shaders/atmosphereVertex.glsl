// Atmosphere shell (1.025 Earth radii, centred on the globe). Only the direction of each view ray
// matters to the fragment shader, so either half of the shell may carry it. Every ray is shaded from
// where it enters the atmosphere, which lies in front of all that is drawn before it (sky, tiles, pole
// caps): the shell is placed just behind the near plane, so it passes the depth test there without the
// fragment stage writing depth (which would turn early depth testing off), and the far plane never
// cuts it.

layout(std430, binding = 0) readonly buffer AtmosphereVertexBuffer {
    vec4 positions[];
};
CAMERA_BLOCK(CameraVertexBlock, 1);

layout(location = 0) out vec3 vEyeOffset;

void main() {
    vec3 eyeOffset = positions[QZ_VERTEX_ID].xyz - camera.position;
    vec4 clip = camera.projModelViewRTEMat * vec4(eyeOffset, 1.0);
    gl_Position = vec4(clip.xy, OVERLAY_CLIP_Z * clip.w, clip.w);
    vEyeOffset = eyeOffset;
}
