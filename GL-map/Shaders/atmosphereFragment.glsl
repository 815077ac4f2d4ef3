// Single scattering of sunlight by air (Rayleigh) and haze (Mie) along the view ray, between where
// the ray enters the shell and where it leaves it or meets the ground. Seen from space this gives a
// thin bright limb and a faint veil over the day side; from low altitude, a blue sky that whitens at
// the horizon and turns warm at dusk. Scale heights and densities follow the shell's thickness, so
// the look keeps its proportions whatever the two radii are.

CAMERA_BLOCK(CameraFragmentBlock, 8);

layout(location = 0) in vec3 vEyeOffset;

layout(location = 0) out vec4 fragColor;

const float PI = 3.14159265;

// Earth's shell is 127.5 km thick for a scale height of 8 km (air) and 1.2 km (haze).
const float RAYLEIGH_SCALE_HEIGHT = 0.05; // fractions of the shell thickness
const float MIE_SCALE_HEIGHT = 0.0075;
// Vertical optical depth of the whole atmosphere, per colour channel.
const vec3 RAYLEIGH_COLUMN_DEPTH = vec3(0.0464, 0.1085, 0.2648);
const float MIE_COLUMN_DEPTH = 0.012;
const float MIE_EXTINCTION_RATIO = 1.11;
const float MIE_ASYMMETRY = 0.76;
const float SUN_INTENSITY = 20.0;
const float EXPOSURE = 1.0;

// Over the ground, the veil is kept light when looking straight down so the imagery stays clear.
const float NADIR_VEIL = 0.22;
// How strongly a bright sky hides the stars behind it.
const float SKY_OPACITY = 3.0;

// Samples on each side of the densest point of the ray.
const int SAMPLES_PER_SIDE = 4;

float rayleighPhase(float mu) {
    return 3.0 / (16.0 * PI) * (1.0 + mu * mu);
}

float miePhase(float mu) {
    float g = MIE_ASYMMETRY;
    float g2 = g * g;
    float denominator = (2.0 + g2) * pow(1.0 + g2 - 2.0 * g * mu, 1.5);
    return 3.0 / (8.0 * PI) * (1.0 - g2) * (1.0 + mu * mu) / denominator;
}

// Optical depth, in scale heights at ground density, from altitude h towards infinity at a zenith
// angle whose cosine is cosZenith (Schueler's approximation of the Chapman function). X and h are in
// scale heights.
float chapman(float X, float h, float cosZenith) {
    float c = sqrt(X + h);
    if (cosZenith >= 0.0) {
        return c / (c * cosZenith + 1.0) * exp(-h);
    }
    float x0 = max(sqrt(1.0 - cosZenith * cosZenith) * (X + h), X);
    float c0 = sqrt(x0);
    return 2.0 * c0 * exp(X - x0) - c / (1.0 - c * cosZenith) * exp(-h);
}

// Screen-space noise of half a colour step, against banding in the smooth gradients.
float dither() {
    float n = fract(52.9829189 * fract(dot(gl_FragCoord.xy, vec2(0.06711056, 0.00583715))));
    return (n - 0.5) / 255.0;
}

void main() {
    float innerRadius = camera.atmosphereInnerRadius;
    float outerRadius = camera.atmosphereOuterRadius;
    float thickness = outerRadius - innerRadius;
    float rayleighHeight = RAYLEIGH_SCALE_HEIGHT * thickness;
    float mieHeight = MIE_SCALE_HEIGHT * thickness;
    vec3 rayleighScattering = RAYLEIGH_COLUMN_DEPTH / rayleighHeight;
    float mieScattering = MIE_COLUMN_DEPTH / mieHeight;
    float mieExtinction = MIE_EXTINCTION_RATIO * mieScattering;

    vec3 eye = camera.position;
    vec3 direction = normalize(vEyeOffset);
    vec3 toSun = camera.light.direction;

    // Intersections measured from the point of closest approach to the centre, which stays precise
    // for grazing rays where the usual quadratic loses digits.
    float closestT = -dot(eye, direction);
    vec3 closestPoint = eye + direction * closestT;
    float closestSq = dot(closestPoint, closestPoint);
    float outerSq = outerRadius * outerRadius;
    float innerSq = innerRadius * innerRadius;
    if (closestSq >= outerSq) {
        fragColor = vec4(0.0);
        return;
    }
    float outerHalfChord = sqrt(outerSq - closestSq);
    float entryT = closestT - outerHalfChord;
    float startT = max(entryT, 0.0);
    float endT = closestT + outerHalfChord;
    bool meetsGround = false;
    if (closestSq < innerSq) {
        float groundT = closestT - sqrt(innerSq - closestSq);
        if (groundT > 0.0) {
            endT = groundT;
            meetsGround = true;
        }
    }
    if (endT <= startT) {
        fragColor = vec4(0.0);
        return;
    }

    // Density peaks where the ray is lowest; samples crowd there from both sides.
    float denseT = clamp(closestT, startT, endT);
    float rayleighX = innerRadius / rayleighHeight;
    float mieX = innerRadius / mieHeight;
    vec2 viewDepth = vec2(0.0); // optical depth from the eye, air and haze
    vec3 rayleighSum = vec3(0.0);
    vec3 mieSum = vec3(0.0);
    for (int i = 0; i < 2 * SAMPLES_PER_SIDE; ++i) {
        // Positions run as denseT + span * u^2, towards the densest point and then away from it.
        bool towardsDense = i < SAMPLES_PER_SIDE;
        int k = towardsDense ? SAMPLES_PER_SIDE - i : i - SAMPLES_PER_SIDE;
        float span = towardsDense ? startT - denseT : endT - denseT;
        float uA = float(k) / float(SAMPLES_PER_SIDE);
        float uB = float(towardsDense ? k - 1 : k + 1) / float(SAMPLES_PER_SIDE);
        float a = denseT + span * uA * uA;
        float b = denseT + span * uB * uB;
        float stepLength = abs(b - a);
        vec3 samplePoint = eye + direction * (0.5 * (a + b));

        float radius = length(samplePoint);
        float altitude = max(radius - innerRadius, 0.0);
        vec2 density = exp(-altitude / vec2(rayleighHeight, mieHeight)) * stepLength;
        vec2 depthHere = viewDepth + 0.5 * density;
        viewDepth += density;

        float cosZenith = dot(samplePoint, toSun) / radius;
        float sunPathClearance = radius * sqrt(max(1.0 - cosZenith * cosZenith, 0.0)) - innerRadius;
        float sunlit = cosZenith >= 0.0
                           ? 1.0
                           : smoothstep(-0.3 * rayleighHeight, 0.3 * rayleighHeight, sunPathClearance);
        if (sunlit <= 0.0) {
            continue;
        }
        vec2 sunDepth = vec2(rayleighHeight * chapman(rayleighX, altitude / rayleighHeight, cosZenith),
                             mieHeight * chapman(mieX, altitude / mieHeight, cosZenith));
        vec2 totalDepth = depthHere + sunDepth;
        vec3 attenuation =
            exp(-(rayleighScattering * totalDepth.x + vec3(mieExtinction * totalDepth.y))) * sunlit;
        rayleighSum += density.x * attenuation;
        mieSum += density.y * attenuation;
    }

    float mu = dot(direction, toSun);
    vec3 inScattered = SUN_INTENSITY * (rayleighSum * rayleighScattering * rayleighPhase(mu) +
                                        mieSum * mieScattering * miePhase(mu));
    vec3 color = 1.0 - exp(-EXPOSURE * inScattered);
    vec3 transmittance = exp(-(rayleighScattering * viewDepth.x + vec3(mieExtinction * viewDepth.y)));

    float alpha;
    if (meetsGround) {
        vec3 groundPoint = eye + direction * endT;
        float lookingDown = max(dot(-direction, normalize(groundPoint)), 0.0);
        float veil = mix(1.0, NADIR_VEIL, lookingDown);
        color *= veil;
        alpha = max(maxComponent(color), (1.0 - dot(transmittance, vec3(1.0 / 3.0))) * veil);
    } else {
        alpha = clamp(maxComponent(color) * SKY_OPACITY, 0.0, 1.0);
    }
    color += dither();
    if (alpha <= 0.0) {
        fragColor = vec4(0.0);
        return;
    }
    fragColor = vec4(clamp(color / alpha, 0.0, 1.0), alpha);
}
