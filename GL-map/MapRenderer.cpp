/*
 * Turns the scene that Map::update() prepared into one command buffer per frame. The constructor
 * sets the view's formats and then builds the pipelines, samplers and depth states that the meshes
 * draw with. renderFrame() picks the globe or the AR path. The globe path waits for the single
 * frame slot, overwrites the one camera uniform buffer, encodes the scene in a fixed order and
 * commits; the completion handler returns the slot. That slot is what keeps the CPU from rewriting
 * the uniforms while the GPU may still be reading them for the previous globe frame.
 */
#include "MapRenderer.h"

#include "AR/ARManager.h"
#include "Labels/LabelManager.h"
#include "Labels/LabelMesh.h"
#include "Map.h"
#include "Math/Math.h"
#include "Platform/GPU/GPUBuffer.h"
#include "Platform/GPU/GPUCommandBuffer.h"
#include "Platform/GPU/GPUCommandQueue.h"
#include "Platform/GPU/GPUDepthStencilState.h"
#include "Platform/GPU/GPUDevice.h"
#include "Platform/GPU/GPULibrary.h"
#include "Platform/GPU/GPURenderCommandEncoder.h"
#include "Platform/GPU/GPURenderPipelineState.h"
#include "Platform/GPU/GPUSamplerState.h"
#include "Platform/GPU/GPUView.h"
#include "Renderer/Entities/Atmosphere.h"
#include "Renderer/Entities/Skybox.h"
#include "Renderer/Mesh.h"
#include "Renderer/Model/MarkerManager.h"
#include "Renderer/TextureCache.h"
#include "Support/Log.h"
#include "Tiles/MapTile.h"
#include "Tiles/MapTileMesh.h"
#include "Tiles/MapTileQuadtree.h"
#include "Tiles/PoleCapMesh.h"

#include <cstring>

namespace qz {

namespace {

constexpr const char *FAILED = "Uh oh!";
constexpr double ATMOSPHERE_OUTER_RADIUS = 1.025 * EARTH_RADIUS;
// Radians per second the model attachments (propellers) turn.
constexpr double ATTACHMENT_ROTATION_SPEED = 75;

Float3 toFloat3(const Vector3 &v) {
    return v.simd();
}

// An attribute's index is its place in the list, so reordering the pairs changes which shader
// input each one feeds. The stride is taken as given and has to cover the last attribute.
GPUVertexDescriptor
vertexDescriptor(std::initializer_list<std::pair<GPUVertexFormat, std::size_t>> attributes,
                 std::size_t stride) {
    GPUVertexDescriptor descriptor;
    for (const auto &[format, offset] : attributes)
        descriptor.attributes[descriptor.attributeCount++] = GPUVertexAttribute{format, offset, 0};
    descriptor.stride = stride;
    return descriptor;
}

} // namespace

MapRenderer::MapRenderer(Map &map) : map_(map) {
    GPUView *view = map.view().get();
    device_ = view ? view->device() : nullptr;
    if (!device_)
        qzFatalError("Failed to find Metal device");
    textureCache_ = std::make_shared<TextureCache>(this);
    cameraUniformBuffer_ = device_->newBuffer(sizeof(CameraUniforms), "Camera Uniforms");
    // Starts at 1, so one globe frame can be in flight. Shared, so that completion handlers can
    // hold it weakly and do nothing once the renderer is gone.
    semaphore_ = std::make_shared<std::binary_semaphore>(1);

    // These come before buildPipelines(), which copies the sample count and both formats into
    // every pipeline; a pipeline has to match the attachments it draws to.
    view->setSampleCount(2);
    view->setColorPixelFormat(GPUPixelFormat::bgra8Unorm);
    view->setDepthStencilPixelFormat(GPUPixelFormat::depth32Float);
    view->setFramebufferOnly(false);

    std::string error;
    auto library = device_->newDefaultLibrary(error);
    if (!library) {
        qzLog("Shader library: " + error);
        qzFatalError(FAILED);
    }
    buildPipelines(*library);
    commandQueue_ = device_->newCommandQueue();
    buildSamplers();
    buildDepthStates();
}

// The wait runs only on the GL thread; elsewhere the members are destroyed straight away. Handlers
// that run in this loop still find the semaphore, as members go after the body.
MapRenderer::~MapRenderer() {
    // Let the GPU finish with buffers that are about to go away.
    if (commandQueue_ && device_->isGLThread())
        while (commandQueue_->commandBuffersInFlight() > 0)
            commandQueue_->processCompletedCommandBuffers(true);
}

void MapRenderer::buildPipelines(const GPULibrary &library) {
    // A missing function is fatal at startup, with its name in the log, rather than at the first
    // draw that needs it.
    auto function = [&library](const char *name, bool constant0 = false, bool constant1 = false) {
        auto f = library.newFunction(name, constant0, constant1);
        if (!f) {
            qzLog(std::string("Shader library has no function ") + name);
            qzFatalError(FAILED);
        }
        return f;
    };
    GPUView &view = *map_.view();
    auto build = [&](const char *label, const char *vertex, const char *fragment, bool blend,
                     std::optional<GPUVertexDescriptor> layout = std::nullopt, bool constant0 = false,
                     bool constant1 = false) {
        GPURenderPipelineDescriptor descriptor;
        descriptor.label = label;
        // Both stages get the same two constants, so a variant cannot differ between its vertex
        // and fragment function.
        descriptor.vertexFunction = function(vertex, constant0, constant1);
        descriptor.fragmentFunction = function(fragment, constant0, constant1);
        descriptor.colorPixelFormat = view.colorPixelFormat();
        descriptor.depthPixelFormat = view.depthStencilPixelFormat();
        descriptor.sampleCount = view.sampleCount();
        descriptor.blendingEnabled = blend;
        descriptor.vertexDescriptor = layout;
        std::string error;
        auto pipeline = device_->newRenderPipelineState(descriptor, error);
        if (!pipeline) {
            qzLog(error);
            qzFatalError(FAILED);
        }
        return pipeline;
    };

    // Offsets are in bytes, with 4 per float: two float3 take 0 to 11 and 12 to 23, the float4
    // takes 24 to 39, which gives the stride of 40. The two layouts below add up the same way to
    // 16 and 24.
    const auto d1 = vertexDescriptor(
        {{GPUVertexFormat::float3, 0}, {GPUVertexFormat::float3, 12}, {GPUVertexFormat::float4, 24}}, 40);
    const auto d2 = vertexDescriptor({{GPUVertexFormat::float2, 0}, {GPUVertexFormat::float2, 8}}, 16);
    const auto d3 = vertexDescriptor({{GPUVertexFormat::float4, 0}, {GPUVertexFormat::float2, 16}}, 24);

    mapTilePipelineState_ = build("Map Tiles", "mapTileVertex", "mapTileFragment", false);
    // Shares the tiles' vertex function, so a change to the vertex data or bindings of one has to
    // suit the other.
    mapPoleCapPipelineState_ = build("Map Pole Cap", "mapTileVertex", "mapPoleCapFragment", false);
    skyboxPipelineState_ = build("Skybox", "skyboxVertex", "skyboxFragment", false);
    polygonPipelineState_ = build("Polygon", "polygonVertex", "polygonFragment", true);
    polylinePipelineState_ = build("Polyline", "polylineVertex", "polylineFragment", true);
    polylineExtrusionPipelineState_ =
        build("Polyline (Extrusion)", "polylineExtrusionVertex", "polylineExtrusionFragment", true, d1);
    flatShadedPolygonPipelineState_ =
        build("Polygon (Flat Shaded)", "flatShadedPolygonVertex", "flatShadedPolygonFragment", true);
    spritePipelineState_ = build("Sprite", "spriteVertex", "spriteFragment", false);
    labelPipelineState_ = build("Label", "labelVertex", "labelFragment", true);
    labelIconPipelineState_ = build("Label (Icon)", "labelVertex", "labelIconFragment", true);
    // The two model pipelines use the same pair of functions and differ only in constant 0, which
    // is true for the normal-mapped one; constant 1 is true for both.
    modelPipelineState_ = build("Model", "modelVertex", "modelFragment", false, std::nullopt, false, true);
    modelNormalMapPipelineState_ =
        build("Model (w/ Normal Map)", "modelVertex", "modelFragment", false, std::nullopt, true, true);
    modelImposterPipelineState_ =
        build("Model (Imposter)", "modelImposterVertex", "modelImposterFragment", false);
    modelAttachmentPipelineState_ =
        build("Model Attachment", "modelAttachmentVertex", "modelAttachmentFragment", true);
    atmospherePipelineState_ = build("Atmosphere", "atmosphereVertex", "atmosphereFragment", true);
    arCameraPreviewState_ =
        build("AR Camera Preview", "arCameraPreviewVertex", "arCameraPreviewFragment", false, d2);
    arMapTilePipelineState_ = build("AR Map Tile", "arMapTileVertex", "arMapTileFragment", false, d3);
    arPointPipelineState_ = build("AR Point", "arPointVertex", "arPointFragment", true);
}

void MapRenderer::buildSamplers() {
    // Clamping holds coordinates beyond the edge at the edge texel, so filtering at a tile's
    // border or in the font atlas does not bring in the opposite side. Repeating wraps them
    // instead: a model coordinate of 1.25 samples at 0.25.
    auto sampler = [this](const char *label, GPUSamplerAddressMode address, GPUSamplerFilter minification) {
        GPUSamplerDescriptor descriptor;
        descriptor.sAddressMode = address;
        descriptor.tAddressMode = address;
        descriptor.minFilter = minification;
        descriptor.magFilter = GPUSamplerFilter::linear;
        descriptor.mipFilterLinear = true;
        descriptor.label = label;
        return device_->newSamplerState(descriptor);
    };
    mapTileSamplerState_ =
        sampler("Map Tile Sampler", GPUSamplerAddressMode::clampToEdge, GPUSamplerFilter::nearest);
    fontAtlasSamplerState_ =
        sampler("Font Atlas Sampler", GPUSamplerAddressMode::clampToEdge, GPUSamplerFilter::linear);
    modelDiffuseSamplerState_ =
        sampler("Model Diffuse Sampler", GPUSamplerAddressMode::repeat, GPUSamplerFilter::linear);
}

void MapRenderer::buildDepthStates() {
    // For a stored depth of 0.5, a fragment at 0.5 fails `less` but passes `lessEqual`. A state
    // that tests without writing is hidden by nearer surfaces yet hides nothing drawn after it.
    auto depth = [this](GPUCompareFunction compare, bool write) {
        return device_->newDepthStencilState(GPUDepthStencilDescriptor{compare, write, {}});
    };
    defaultDepthState_ = depth(GPUCompareFunction::less, true);
    equalDepthState_ = depth(GPUCompareFunction::lessEqual, true);
    noDepthWriteState_ = depth(GPUCompareFunction::less, false);
    alwaysNoDepthWriteState_ = depth(GPUCompareFunction::always, false);
}

// Call it only while holding the frame slot, since it writes to the same buffer each time.
void MapRenderer::updateDynamicBuffers() {
    const MapCamera &camera = map_.camera();
    const MapCameraFrustum &frustum = camera.frustum();
    const Vector3 &eye = camera.eye();
    const Light &sun = map_.sun();

    CameraUniforms uniforms{};
    uniforms.light.position = toFloat3(sun.position());
    // Subtracted before the conversion to float. Near 6,000,000 a float moves in steps of 0.5, so
    // subtracting two converted positions could lose that much detail.
    uniforms.light.positionRTE = toFloat3(sun.position() - eye);
    uniforms.light.direction = toFloat3(sun.direction());
    uniforms.light.diffuseColor = Float3{0.75f, 0.75f, 0.75f};
    uniforms.light.ambientColor = Float3{0.6f, 0.6f, 0.6f};
    uniforms.light.specularColor = Float3{0.33f, 0.33f, 0.33f};

    // The two parts together carry more digits of the eye position than the single float vector in
    // `position`.
    const Math::HighLowVector3 split = Math::encodeHighPrecisionVector3(eye);
    uniforms.positionHigh = split.high;
    uniforms.positionLow = split.low;
    uniforms.position = toFloat3(eye);
    // Measured from the globe's centre, not from the ground: an eye at 1.5 globe radii gives 1.5
    // radii, not 0.5.
    uniforms.height = static_cast<float>(eye.length());
    uniforms.near = static_cast<float>(frustum.near());
    uniforms.far = static_cast<float>(frustum.far());
    uniforms.projMat = frustum.projectionMatrix().simd();
    uniforms.modelViewMat = camera.modelViewMatrix().simd();
    uniforms.modelViewRTEMat = camera.modelViewRTEMatrix().simd();
    uniforms.projModelViewRTEMat = camera.projModelViewRTEMatrix().simd();
    uniforms.orthoMat = frustum.orthographicMatrix().simd();
    uniforms.orthoPixelMat = frustum.pixelOrthographicMatrix().simd();
    uniforms.viewportSize = frustum.viewportSize().simd();

    const double deltaTime = camera.sceneState() ? camera.sceneState()->deltaTime : 0;
    // A frame of 1/60 second turns the attachments by 75 / 60 = 1.25 radians. Reducing by a full
    // turn keeps the angle small, so it stays accurate as a float however long the map runs.
    attachmentRotation_ = Math::mod(attachmentRotation_ - ATTACHMENT_ROTATION_SPEED * deltaTime, Math::twoPi);
    uniforms.attachmentRotation = static_cast<float>(attachmentRotation_);
    uniforms.atmosphereInnerRadius = static_cast<float>(EARTH_RADIUS);
    uniforms.atmosphereOuterRadius = static_cast<float>(ATMOSPHERE_OUTER_RADIUS);
    // Counts globe frames, not seconds, so what a shader animates with it follows the frame rate.
    // Abandoned frames and AR frames do not advance it.
    uniforms.time = static_cast<float>(time_);
    time_ += 1;

    std::memcpy(cameraUniformBuffer_->contents(), &uniforms, sizeof uniforms);
}

// A blocking acquire could wait forever: the handler that releases the slot runs when this same
// thread polls for completed buffers.
void MapRenderer::acquireFrameSlot() {
    // The previous frame's completion gives the slot back; completions are seen by polling.
    while (!semaphore_->try_acquire())
        commandQueue_->processCompletedCommandBuffers(true);
}

bool MapRenderer::render() {
    acquireFrameSlot();
    auto commandBuffer = commandQueue_->commandBuffer();
    std::weak_ptr<std::binary_semaphore> semaphore = semaphore_;
    // A frame returns its slot exactly once, either here after a commit or by hand when it is
    // abandoned. A second release would take the binary semaphore past its maximum of 1, which is
    // undefined behaviour.
    commandBuffer->addCompletedHandler([semaphore](GPUCommandBuffer &) {
        if (auto slot = semaphore.lock())
            slot->release();
    });

    GPUView &view = *map_.view();
    const auto &sceneState = map_.camera().sceneState();
    auto drawable = view.currentDrawable();
    auto passDescriptor = view.currentRenderPassDescriptor();
    std::unique_ptr<GPURenderCommandEncoder> encoder;
    // One test covers a camera without scene state, a view with nothing to draw to and a failed
    // encoder. encodeScene() relies on it, as it reads the scene state unchecked.
    if (sceneState && drawable && passDescriptor)
        encoder = commandBuffer->renderCommandEncoder(*passDescriptor);
    if (!encoder) {
        // An abandoned frame gives its slot back at once: the completion handler never runs for a
        // command buffer that is not committed.
        semaphore_->release();
        return false;
    }

    updateDynamicBuffers();
    encodeScene(*encoder);
    encoder->endEncoding();
    // Has to come before commit(), after which the command buffer takes no more work.
    map_.markerManager().useIn(*commandBuffer);
    commandBuffer->presentDrawable(drawable);
    commandBuffer->commit();
    return true;
}

// Takes no frame slot and leaves the camera uniform buffer alone, so its early returns have
// nothing to give back; the uncommitted command buffer is simply dropped.
bool MapRenderer::renderAR() {
    auto commandBuffer = commandQueue_->commandBuffer();
    GPUView &view = *map_.view();
    auto drawable = view.currentDrawable();
    auto passDescriptor = view.currentRenderPassDescriptor();
    if (!drawable || !passDescriptor)
        return false;
    auto encoder = commandBuffer->renderCommandEncoder(*passDescriptor);
    if (!encoder)
        return false;
    // Without a manager the pass is still ended and presented, with nothing drawn in it.
    if (ARManager *ar = map_.arManager())
        ar->render(*encoder);
    encoder->endEncoding();
    map_.markerManager().useIn(*commandBuffer);
    commandBuffer->presentDrawable(drawable);
    commandBuffer->commit();
    return true;
}

// Goes by the same flag as Map::update(), so a frame is drawn in the mode it was updated in unless
// AR starts or stops in between.
bool MapRenderer::renderFrame() {
    return map_.arActive() ? renderAR() : render();
}

// Encoder state carries over from one draw to the next, so the settings here hold until a mesh
// changes them. The order matters for the blended parts, which mix with what is already in the
// target: the opaque globe has to be there before the atmosphere and the labels.
void MapRenderer::encodeScene(GPURenderCommandEncoder &encoder) {
    encoder.setFrontFacingWinding(GPUWinding::counterClockwise);
    encoder.setCullMode(GPUCullMode::back);
    encoder.setTriangleFillMode(map_.isWireframeModeEnabled() ? GPUTriangleFillMode::lines
                                                              : GPUTriangleFillMode::fill);
    encoder.setDepthStencilState(defaultDepthState_);
    // The camera uniforms are every fragment stage's buffer 0 unless a mesh binds another.
    encoder.setFragmentBuffer(cameraUniformBuffer_, 0, 0);

    if (map_.skybox() && !map_.skybox()->isRenderingDisabled())
        map_.skybox()->render(encoder);

    // Set once for the whole tile list rather than once per tile.
    encoder.setRenderPipelineState(mapTilePipelineState_);
    if (auto *quadtree = map_.tileQuadtree())
        for (const auto &tile : quadtree->tileRenderList())
            tile->mapTileMesh()->render(encoder);

    for (PoleCapMesh *cap : {map_.northPoleMesh(), map_.southPoleMesh()})
        if (cap && !cap->isRenderingDisabled())
            cap->render(encoder);

    if (map_.atmosphere() && !map_.atmosphere()->isRenderingDisabled())
        map_.atmosphere()->render(encoder);

    map_.markerManager().render(encoder);

    const CullingVolume &cullingVolume = map_.camera().sceneState()->cullingVolume;
    for (const auto &[identifier, mesh] : map_.persistentMeshes()) {
        if (mesh->isRenderingDisabled())
            continue;
        // A mesh with culling disabled skips the sphere test and is drawn wherever it is; the sun
        // mesh is set up this way.
        if (!mesh->isCullingDisabled() && !cullingVolume.isVisible(mesh->boundingSphere()))
            continue;
        mesh->render(encoder);
    }

    // Labels last, over everything.
    if (const LabelManager *labels = map_.labelManager())
        labels->labelMesh()->render(encoder);
}

} // namespace qz
