// Translucent disc texture under the light worked out per vertex.

layout(binding = 0) uniform sampler2D attachmentTexture;

layout(location = 0) in vec2 vUV;
layout(location = 1) in vec3 vLight;
LOGARITHMIC_DEPTH_VARYINGS;

layout(location = 0) out vec4 fragColor;

void main() {
    writeSceneDepth(vClipW, vDepthScale);
    vec4 disc = unpremultiplied(texture(attachmentTexture, vUV));
    fragColor = vec4(disc.rgb * vLight, disc.a);
}
