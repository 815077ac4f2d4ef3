// Curtain colour, blended by its alpha.

layout(location = 0) in vec4 vColor;
LOGARITHMIC_DEPTH_VARYINGS;

layout(location = 0) out vec4 fragColor;

void main() {
    writeSceneDepth(vClipW, vDepthScale);
    fragColor = vColor;
}
