// Star cube around the eye: only the camera's rotation applies, so the sky never comes closer, and
// depth sits at the far plane.

layout(std430, binding = 0) readonly buffer SkyboxVertexBuffer {
    vec4 skyboxVertices[];
};
CAMERA_BLOCK(CameraVertexBlock, 1);

layout(location = 0) out vec3 vDirection;

void main() {
    vec3 corner = skyboxVertices[QZ_VERTEX_ID].xyz;
    vec4 clip = camera.projMat * vec4(mat3(camera.modelViewMat) * corner, 1.0);
    gl_Position = vec4(clip.xy, farPlaneClipZ(clip.w), clip.w);
    vDirection = corner;
}
