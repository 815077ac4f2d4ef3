/*
 * Draws one model for a whole bin of markers, with one instanced draw per submesh and then the
 * model's attachments. The caller has already written one record per marker into a shared buffer,
 * in the order of the marker list; this code only selects the right stretch of it.
 */
#include "Renderer/Model/BatchedModel.h"

#include "MapRenderer.h"
#include "Platform/GPU/GPURenderCommandEncoder.h"
#include "Renderer/Model/ModelAttachment.h"
#include "Renderer/Model/ModelMesh.h"
#include "Renderer/Texture.h"
#include "Support/Log.h"

namespace qz {

namespace {

// Stops with a fatal error at the point of use, so a null pipeline is not handed to the encoder.
const std::shared_ptr<GPURenderPipelineState> &
required(const std::shared_ptr<GPURenderPipelineState> &pipeline) {
    if (!pipeline)
        qzFatalError("Missing model pipeline");
    return pipeline;
}

void bindTexture(GPURenderCommandEncoder &encoder, const std::shared_ptr<Texture> &texture,
                 std::size_t index) {
    if (texture)
        encoder.setFragmentTexture(texture->texture(), index);
}

} // namespace

void BatchedModel::render(GPURenderCommandEncoder &commandEncoder,
                          const std::vector<std::shared_ptr<Marker>> &markers,
                          const std::shared_ptr<GPUBuffer> &markerUniformBuffer, std::size_t offset) {
    uploadVertexData();
    // The marker count becomes the instance count of every draw below, so an empty bin leaves
    // before any state is set.
    if (indices().empty() || submeshes().empty() || markers.empty())
        return;
    const MapRenderer &renderer = *this->renderer();
    const bool normalMapped = normal().has_value();
    // An imposter takes precedence over a normal map, and the submesh loop then binds its diffuse
    // texture alone.
    commandEncoder.setRenderPipelineState(required(imposter()     ? renderer.modelImposterPipelineState()
                                                   : normalMapped ? renderer.modelNormalMapPipelineState()
                                                                  : renderer.modelPipelineState()));
    // The bin's records are reached through the first instance: binding points take only
    // aligned offsets.
    const std::size_t firstInstance = offset / sizeof(ModelMeshInstanceUniforms);
    // The record buffer is bound at offset 0 and the draws skip ahead instead. An offset of five
    // records gives firstInstance 5, so three markers read records 5, 6 and 7.
    commandEncoder.setVertexBuffer(vertexBuffer(), 0, 0);
    commandEncoder.setVertexBuffer(renderer.cameraUniformBuffer(), 0, 1);
    commandEncoder.setVertexBuffer(markerUniformBuffer, 0, 2);
    commandEncoder.setFragmentBuffer(renderer.cameraUniformBuffer(), 0, 0);
    commandEncoder.setFragmentSamplerState(renderer.modelDiffuseSamplerState(), 0);

    for (std::size_t i = 0; i < submeshes().size(); ++i) {
        const ModelMesh &submesh = *submeshes()[i];
        bindTexture(commandEncoder, submesh.diffuseTexture(), 0);
        if (!imposter()) {
            bindTexture(commandEncoder, submesh.maskTexture(), 1);
            if (normalMapped)
                bindTexture(commandEncoder, submesh.normalTexture(), 2);
        }
        // Ranges are matched to submeshes by position, so both lists must keep the same order and
        // length.
        const SubmeshIndexOffset &range = submeshIndexOffsets()[i];
        commandEncoder.drawIndexedPrimitives(GPUPrimitiveType::triangle, range.count, GPUIndexType::uint32,
                                             indexBuffer(), range.index, markers.size(), 0, firstInstance);
    }

    bool attachmentPipelineSet = false;
    for (const auto &mesh : attachments()) {
        // Attachments of another mesh type, and null ones, fail the cast and are skipped.
        auto attachment = std::dynamic_pointer_cast<ModelAttachment>(mesh);
        if (!attachment)
            continue;
        // The pipeline is switched once, at the first real attachment, and only after all
        // submeshes have been drawn with the model's own.
        if (!attachmentPipelineSet) {
            commandEncoder.setRenderPipelineState(required(renderer.modelAttachmentPipelineState()));
            attachmentPipelineSet = true;
        }
        attachment->render(commandEncoder, markers, markerUniformBuffer, offset);
    }
}

} // namespace qz
