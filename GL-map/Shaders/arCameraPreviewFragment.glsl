// Camera image from its luma (Y) and chroma (CbCr) planes, full-range BT.601.

layout(binding = 0) uniform sampler2D lumaTexture;
layout(binding = 1) uniform sampler2D chromaTexture;

layout(location = 0) in vec2 vUV;

layout(location = 0) out vec4 fragColor;

void main() {
    float luma = texture(lumaTexture, vUV).r;
    vec2 chroma = texture(chromaTexture, vUV).rg - 0.5;
    vec3 rgb = vec3(luma + 1.402 * chroma.y, luma - 0.344136 * chroma.x - 0.714136 * chroma.y,
                    luma + 1.772 * chroma.x);
    fragColor = vec4(clamp(rgb, 0.0, 1.0), 1.0);
}
