// Translucent curtain below a line: top vertices (even indices) carry the line's colour, and the
// curtain thins out towards its foot.

layout(location = 0) in vec3 positionHigh;
layout(location = 1) in vec3 positionLow;
layout(location = 2) in vec4 color;

CAMERA_BLOCK(CameraVertexBlock, 1);

layout(location = 0) out vec4 vColor;
LOGARITHMIC_DEPTH_VARYINGS;

const float FOOT_OPACITY = 0.45;

void main() {
    vec3 eyeOffset = relativeToEye(positionHigh, positionLow, camera.positionHigh, camera.positionLow);
    gl_Position =
        sceneClipPosition(camera.projModelViewRTEMat * vec4(eyeOffset, 1.0), camera.near, camera.far);
    vClipW = gl_Position.w;
    vDepthScale = logarithmicDepthScale(camera.far);
    bool isTop = (QZ_VERTEX_ID & 1) == 0;
    vColor = vec4(color.rgb, color.a * (isTop ? 1.0 : FOOT_OPACITY));
}
