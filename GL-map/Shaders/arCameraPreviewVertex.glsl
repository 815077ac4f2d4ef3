// Full-screen quad of the device camera image, already in clip space.

layout(location = 0) in vec2 position;
layout(location = 1) in vec2 uv;

layout(location = 0) out vec2 vUV;

void main() {
    gl_Position = vec4(position, 0.5, 1.0);
    vUV = uv;
}
