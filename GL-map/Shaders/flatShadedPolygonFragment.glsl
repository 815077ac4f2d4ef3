// One normal per triangle, taken from the screen-space derivatives of the position, lit with a
// half-Lambert term so that the side turned away from the sun keeps its facets.

CAMERA_BLOCK(CameraFragmentBlock, 8);

layout(location = 0) in vec3 vEyeOffset;
layout(location = 1) flat in vec4 vColor;

layout(location = 0) out vec4 fragColor;

void main() {
    vec3 faceNormal = normalize(cross(dFdx(vEyeOffset), dFdy(vEyeOffset)));
    float wrapped = 0.5 + 0.5 * dot(faceNormal, camera.light.direction);
    vec3 light = min(camera.light.ambientColor + camera.light.diffuseColor * wrapped, vec3(1.0));
    fragColor = vec4(vColor.rgb * light, vColor.a);
}
