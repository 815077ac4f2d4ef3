// Satellite imagery lit by the sun: bright day side, soft terminator, dim night side.

CAMERA_BLOCK(CameraFragmentBlock, 8);
layout(binding = 0) uniform sampler2D rasterTexture;

layout(location = 0) in vec2 vRasterUV;
layout(location = 1) in vec3 vNormal;
LOGARITHMIC_DEPTH_VARYINGS;

layout(location = 0) out vec4 fragColor;

void main() {
    writeSceneDepth(vClipW, vDepthScale);
    vec3 imagery = texture(rasterTexture, vRasterUV).rgb;
    fragColor = vec4(imagery * globeLight(normalize(vNormal), camera.light), 1.0);
}
