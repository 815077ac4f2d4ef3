// Signed-distance-field text. The outline pass draws the outline colour out to its (low) edge value,
// the fill pass the text colour out to its (higher) one; the smoothing width is `gamma` screen pixels
// of the distance field, so edges stay crisp at every size.

layout(binding = 0) uniform sampler2D fontAtlas;

layout(location = 0) in vec2 vUV;
layout(location = 1) in vec4 vTextColor;
layout(location = 2) in vec4 vOutlineColor;
layout(location = 3) flat in vec3 vPass;

layout(location = 0) out vec4 fragColor;

void main() {
    // The distance sits in the atlas's grey level or in its alpha; the smaller of red and alpha reads
    // both (a grey atlas is opaque, an alpha one is white or premultiplied).
    vec4 texel = texture(fontAtlas, vUV);
    float fieldDistance = min(texel.r, texel.a);
    bool isStroke = vPass.x > 0.5;
    float edge = vPass.y;
    float smoothing = max(vPass.z * fwidth(fieldDistance), 1.0e-4);
    float coverage = smoothstep(edge - smoothing, edge + smoothing, fieldDistance);
    vec4 color = isStroke ? vOutlineColor : vTextColor;
    fragColor = vec4(color.rgb, color.a * coverage);
}
