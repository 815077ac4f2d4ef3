// Sprite image; the pipeline is opaque, so transparent texels are cut out.

layout(binding = 0) uniform sampler2D spriteTexture;

layout(location = 0) in vec2 vUV;

layout(location = 0) out vec4 fragColor;

const float ALPHA_CUTOFF = 0.5;

void main() {
    vec4 color = texture(spriteTexture, vUV);
    if (color.a < ALPHA_CUTOFF) {
        discard;
    }
    fragColor = vec4(unpremultiplied(color).rgb, 1.0);
}
