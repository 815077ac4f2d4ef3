// Icons and pins from the icon atlas, tinted by the label's text colour (white leaves them as drawn).

layout(binding = 0) uniform sampler2D iconAtlas;

layout(location = 0) in vec2 vUV;
layout(location = 1) in vec4 vTextColor;

layout(location = 0) out vec4 fragColor;

void main() {
    fragColor = unpremultiplied(texture(iconAtlas, vUV)) * vTextColor;
}
