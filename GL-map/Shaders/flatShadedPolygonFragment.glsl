// One normal per triangle, taken from the screen-space derivatives of the position, lit with a
// half-Lambert term so that the side turned away from the sun keeps its facets.

layout(location = 0) in vec3 vEyeOffset;
layout(location = 1) flat in vec4 vColor;
layout(location = 2) flat in vec3 vLightDirection;
layout(location = 3) flat in vec3 vAmbientColor;
layout(location = 4) flat in vec3 vDiffuseColor;
LOGARITHMIC_DEPTH_VARYINGS;

layout(location = 0) out vec4 fragColor;

void main() {
    writeSceneDepth(vClipW, vDepthScale);
    vec3 faceNormal = normalize(cross(dFdx(vEyeOffset), dFdy(vEyeOffset)));
    float wrapped = 0.5 + 0.5 * dot(faceNormal, vLightDirection);
    // Squared so the shading rolls off towards the limb instead of saturating on the lit side.
    vec3 light = min(0.5 * vAmbientColor + vDiffuseColor * wrapped * wrapped, vec3(1.0));
    fragColor = vec4(vColor.rgb * light, vColor.a);
}
