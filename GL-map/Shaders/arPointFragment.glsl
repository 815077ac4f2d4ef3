// The dot texture over the point sprite.

layout(binding = 0) uniform sampler2D dotTexture;
LOGARITHMIC_DEPTH_VARYINGS;

layout(location = 0) out vec4 fragColor;

void main() {
    writeSceneDepth(vClipW, vDepthScale);
    fragColor = unpremultiplied(texture(dotTexture, gl_PointCoord));
}
