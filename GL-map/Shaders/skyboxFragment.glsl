// Stars from the cube texture.

layout(binding = 0) uniform samplerCube skyTexture;

layout(location = 0) in vec3 vDirection;

layout(location = 0) out vec4 fragColor;

void main() {
    fragColor = vec4(texture(skyTexture, vDirection).rgb, 1.0);
}
