// Top face: the tile's satellite image. Sides and bottom: a dark soil colour shaded per face, so the
// map reads as a solid slab lying on the table.

layout(binding = 0) uniform sampler2D tileTexture;

layout(location = 0) in vec2 vUV;
layout(location = 1) flat in float vFace;
layout(location = 2) in vec3 vEyeOffset;
LOGARITHMIC_DEPTH_VARYINGS;

layout(location = 0) out vec4 fragColor;

const vec3 SLAB_COLOR = vec3(0.23, 0.2, 0.17);
// Table space is y-up; the sides are lit from above and slightly in front.
const vec3 SLAB_LIGHT = vec3(0.3, 0.8, 0.52);

void main() {
    writeSceneDepth(vClipW, vDepthScale);
    if (vFace > 0.0) {
        fragColor = vec4(texture(tileTexture, vUV).rgb, 1.0);
        return;
    }
    vec3 faceNormal = normalize(cross(dFdx(vEyeOffset), dFdy(vEyeOffset)));
    float light = 0.45 + 0.55 * max(dot(faceNormal, normalize(SLAB_LIGHT)), 0.0);
    fragColor = vec4(SLAB_COLOR * light, 1.0);
}
