// The dot texture over the point sprite.

layout(binding = 0) uniform sampler2D dotTexture;

layout(location = 0) out vec4 fragColor;

void main() {
    fragColor = texture(dotTexture, gl_PointCoord);
}
