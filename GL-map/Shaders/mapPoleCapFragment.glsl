// Pole caps: the flat polar colour of the cap (ocean blue in the north, ice in the south), lit like
// the tiles around it so that the seam at the ring disappears.

CAMERA_BLOCK(CameraFragmentBlock, 8);

layout(location = 1) in vec3 vNormal;
layout(location = 2) flat in vec3 vVertexColor;
LOGARITHMIC_DEPTH_VARYINGS;

layout(location = 0) out vec4 fragColor;

void main() {
    writeSceneDepth(vClipW, vDepthScale);
    fragColor = vec4(vVertexColor * globeLight(normalize(vNormal), camera.light), 1.0);
}
