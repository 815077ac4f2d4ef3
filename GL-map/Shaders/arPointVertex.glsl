// Detected feature points, drawn as dots that shrink with distance.

layout(std430, binding = 0) readonly buffer ARPointBuffer {
    vec4 points[];
};
CAMERA_BLOCK(CameraVertexBlock, 1);
LOGARITHMIC_DEPTH_VARYINGS;

// Dot diameter in pixels at one unit from the camera, and its limits.
const float DOT_SIZE_AT_UNIT_DISTANCE = 14.0;
const float MIN_DOT_SIZE = 4.0;
const float MAX_DOT_SIZE = 24.0;

void main() {
    vec3 eyeOffset = points[QZ_VERTEX_ID].xyz - camera.position;
    gl_Position =
        sceneClipPosition(camera.projModelViewRTEMat * vec4(eyeOffset, 1.0), camera.near, camera.far);
    vClipW = gl_Position.w;
    vDepthScale = logarithmicDepthScale(camera.far);
    gl_PointSize = clamp(DOT_SIZE_AT_UNIT_DISTANCE / max(gl_Position.w, 1.0e-3), MIN_DOT_SIZE, MAX_DOT_SIZE);
}
