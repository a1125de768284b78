// Model draws: the mesh's buffers, the Object Buffer, and per sub-mesh the
// material of the pass's domain with one indexed (or instanced) draw.
#include "Korvel/rendering/Material.h"
#include "Korvel/rendering/Model.h"
#include "Korvel/rendering/RenderItem.h"
#include "Korvel/rendering/Camera.h"
#include "Korvel/rendering/RenderQueue.h"
#include "Korvel/rendering/ViewBounds.h"
#include "Korvel/rendering/Renderer.h"

#include <Korvel/assets/MaterialAsset.h>
#include <Korvel/animation/AnimationTypes.h>
#include <Korvel/assets/MeshAsset.h>
#include <Korvel/assets/ShaderAsset.h>
#include <Korvel/assets/TextureAsset.h>

#include <cmath>

namespace Korvel
{
	namespace
	{
		// The inverse-transpose of the world matrix keeps normals perpendicular to surfaces under
		// non-uniform scale. It is computed on the CPU once per item.
		CommonUtilities::Matrix4x4<float> NormalMatrix(const CommonUtilities::Matrix4x4<float>& aWorld)
		{
			using Matrix = CommonUtilities::Matrix4x4<float>;
			return Matrix::Transpose(Matrix::GetInverse(aWorld));
		}

		// The default deferred material unless the sub-mesh's slot holds a material.
		const Material* SubMeshMaterial(const Model& aModel, const SubMesh& aSubMesh, const Material* aDefault)
		{
			// A negative index, an index past the material count, or an empty slot all give the
			// default. For example, materialIndex 2 on a model with two materials uses aDefault.
			const int32_t slot = aSubMesh.materialIndex;
			if (slot >= 0 && static_cast<uint64_t>(slot) < aModel.GetMaterialCount())
				if (const std::shared_ptr<MaterialAsset>& material = aModel.GetMaterials()[size_t(slot)])
					return &material->GetMaterial();
			return aDefault;
		}
	}

	// Fills the per-item Object Buffer. The mesh box holds the minimum x, y, z at indices 0 to 2
	// and the maximum at indices 3 to 5, which are copied into the bounds fields.
	ObjectBufferData Renderer::MakeItemObject(const CommonUtilities::Matrix4x4<float>& aWorld, const Mesh& aMesh)
	{
		ObjectBufferData object;
		object.myWorld = aWorld;
		object.myNormalMatrix = NormalMatrix(aWorld);
		const Mesh::Box& box = aMesh.GetBox();
		for (int i = 0; i < 3; ++i)
		{
			object.myBoundsMin[i] = box[size_t(i)];
			object.myBoundsMax[i] = box[size_t(i) + 3];
		}
		return object;
	}

	void Renderer::WriteObjectBuffer(const ObjectBufferData& aData, uint32_t aStages, GraphicsCommandList& aList)
	{
		UpdateConstantBuffer(aList, uint8_t(ConstantBufferSlot::Object), &aData, sizeof(aData), 1, aStages);
	}

	// Follows shader reloads before reading the pipeline, so the bound PSO reflects a reloaded
	// shader. The material block goes up only when the material has parameters and a register of 0
	// or more. All texture slots are bound from register 0, with empty slots bound as null, so the
	// previous material's textures do not stay visible.
	void Renderer::BindMaterial(const Material& aMaterial, GraphicsCommandList& aList)
	{
		FollowShaderReloads(aMaterial);
		aList.SetPSO(aMaterial.GetPipelineState());
		if (aMaterial.HasParameters() && aMaterial.GetMaterialBufferRegister() >= 0)
			UpdateConstantBuffer(aList, uint8_t(ConstantBufferSlot::Material), aMaterial.GetBlock().data(), Material::BlockSize,
				uint32_t(aMaterial.GetMaterialBufferRegister()), ShaderStageMask::Vertex | ShaderStageMask::Pixel);
		const Texture* textures[Material::TextureSlotCount] = {};
		for (size_t i = 0; i < Material::TextureSlotCount; ++i)
			if (const std::shared_ptr<TextureAsset>& texture = aMaterial.GetTextures()[i])
				textures[i] = &texture->GetTexture();
		aList.BindShaderResources(textures, Material::TextureSlotCount, 0, ShaderStageMask::Pixel);
	}

	namespace
	{
		// A material whose pipeline could not be built (its load said so) is not drawn.
		bool Drawable(const Material* aMaterial, MaterialDomain aDomain)
		{
			// Besides the null and domain checks, an empty pipeline name marks a pipeline that was
			// never built.
			return aMaterial != nullptr && aMaterial->GetDomain() == aDomain && !aMaterial->GetPipelineState().myName.empty();
		}
	}

	// Skips the whole mesh if its upload fails. A zeroed Object Buffer goes to the vertex stage,
	// and the global instance buffer is bound as the second vertex stream. Every run rebinds its
	// material, even when it repeats the previous one.
	void Renderer::DrawInstanced(Mesh& aMesh, const InstanceRunLists& aRuns, MaterialDomain aDomain, GraphicsCommandList& aList)
	{
		if (!UploadMesh(aMesh))
			return;
		// The world matrices come from the instance buffer.
		WriteObjectBuffer(ObjectBufferData{}, ShaderStageMask::Vertex, aList);
		aList.SetVertexBuffers(&aMesh.GetVertexBuffer(), &myGlobalInstanceBuffer);
		aList.SetIndexBuffer(aMesh.GetIndexBuffer());
		const std::vector<SubMesh>& subMeshes = aMesh.GetSubMeshes();
		// aRuns holds one list of runs per sub-mesh. Any entries beyond the shorter of the two
		// vectors are ignored.
		for (size_t j = 0; j < subMeshes.size() && j < aRuns.size(); ++j)
			for (const InstanceRun& run : aRuns[j])
			{
				if (!Drawable(run.myMaterial, aDomain))
					continue;
				BindMaterial(*run.myMaterial, aList);
				aList.DrawIndexedInstanced(subMeshes[j].indexCount, subMeshes[j].indexOffset, run.myInstanceCount, run.myFirstInstance);
			}
	}

	void Renderer::DrawItem(RenderItem& aItem, MaterialDomain aDomain, GraphicsCommandList& aList)
	{
		// No item is drawn without a model that uploads. The Object Buffer reaches both the vertex
		// and pixel stages here, unlike the instanced path.
		if (!aItem.myModel || !UploadModel(*aItem.myModel))
			return;
		const Model& model = *aItem.myModel;
		Mesh& mesh = model.GetMeshAsset()->GetRenderMesh();
		aList.SetVertexBuffers(&mesh.GetVertexBuffer(), nullptr);
		aList.SetIndexBuffer(mesh.GetIndexBuffer());
		WriteObjectBuffer(MakeItemObject(aItem.myTransform, mesh), ShaderStageMask::Vertex | ShaderStageMask::Pixel, aList);
		DrawSubMeshes(model, mesh, aDomain, aList);
	}

	void Renderer::DrawSubMeshes(const Model& aModel, const Mesh& aMesh, MaterialDomain aDomain, GraphicsCommandList& aList)
	{
		for (const SubMesh& subMesh : aMesh.GetSubMeshes())
		{
			// A sub-mesh without its own material falls back to the deferred default. The forward
			// pass therefore rejects it through Drawable, and it only draws in the deferred pass.
			const Material* material = SubMeshMaterial(aModel, subMesh, myDefaultDeferredMaterial.get());
			if (!Drawable(material, aDomain))
				continue;
			BindMaterial(*material, aList);
			aList.DrawIndexed(subMesh.indexCount, subMesh.indexOffset);
		}
	}

	// Answers conservatively. False means "no emission" only for a deferred material using the
	// default pixel shader whose strength is zero and whose tint is finite. For example, strength
	// 0 with tint (1, 0.5, 0, 1) gives false. Strength 0 with a NaN red tint gives true, because
	// NaN times zero is not zero. A missing parameter or another pixel shader counts as emitting.
	bool Renderer::MayEmit(const Material& aMaterial) const
	{
		if (aMaterial.GetDomain() != MaterialDomain::Deferred)
			return false;
		// The default shader's emissive colour is the albedo (a texel times a
		// finite tint) times the strength.
		// By identity: only its code ties the emissive colour to the strength; reflection does not say what a target receives.
		const std::shared_ptr<ShaderAsset>& shader = aMaterial.GetPSO().PixelShader;
		// Compares shared pointers, so only the very same shader asset counts as the default
		// shader.
		if (!myDefaultDeferredMaterial || !shader || shader != myDefaultDeferredMaterial->GetPSO().PixelShader)
			return true;
		float strength = 1.0f;
		CommonUtilities::Vector4<float> tint;
		if (!aMaterial.GetParameterValue("EmissiveStrength", strength) || !aMaterial.GetParameterValue("AlbedoTint", tint))
			return true;
		return strength != 0.0f || !std::isfinite(tint.x) || !std::isfinite(tint.y) || !std::isfinite(tint.z);
	}

	// Caches bounds by mesh address and recomputes them when the revision changes. A revision of 0
	// is never trusted, so such a mesh is recomputed on every call.
	const MeshBounds& Renderer::GetMeshBounds(const Mesh& aMesh)
	{
		// operator[] value-initialises a new entry, so its revision starts at 0 and always
		// mismatches a mesh with a non-zero revision.
		std::pair<uint64_t, MeshBounds>& entry = myMeshBounds[&aMesh];
		if (entry.first != aMesh.GetRevision() || aMesh.GetRevision() == 0)
			entry = {aMesh.GetRevision(), MakeMeshBounds(aMesh.GetVertices(), uint32_t(MaxAnimatedBones))};
		return entry.second;
	}

	// Returns true as soon as one draw whose material may emit could be on screen. Positions are
	// transformed as world * viewProjection. Any instance that cannot be tested counts as seen.
	bool Renderer::DeferredDrawsMayEmit(const RenderQueue& aQueue, const std::vector<AnimatedRenderItem*>& aAnimated, const Camera& aCamera)
	{
		using Matrix = CommonUtilities::Matrix4x4<float>;
		const Matrix viewProjection = aCamera.GetTransform().GetFastInverse() * aCamera.GetProjection();
		const std::vector<Matrix>& instances = aQueue.GetInstanceTransforms();
		for (const auto& [mesh, runs] : aQueue.GetDeferredBatches())
			for (const std::vector<InstanceRun>& subMeshRuns : runs)
				for (const InstanceRun& run : subMeshRuns)
				{
					if (!run.myMaterial || !MayEmit(*run.myMaterial))
						continue;
					const MeshBounds& bounds = GetMeshBounds(*mesh);
					for (uint32_t i = run.myFirstInstance; i < run.myFirstInstance + run.myInstanceCount; ++i)
					{
						// An instance whose last row is zero is placed by the
						// Object Buffer instead (see the mesh vertex shader).
						const Matrix& world = i < instances.size() ? instances[i] : Matrix();
						const bool placed = world(3, 0) != 0.0f || world(3, 1) != 0.0f || world(3, 2) != 0.0f || world(3, 3) != 0.0f;
						// An index past the transform list, an unplaced instance, or a mesh
						// without bounds is assumed to be visible.
						if (i >= instances.size() || !placed || !bounds.myBounded || BoxMayBeSeen(bounds.myBox, world * viewProjection))
							return true;
					}
				}
		// For skinned items, only the first sub-mesh that may emit is tested. The bounds cover the
		// whole mesh, so one test decides for the item, and the loop breaks.
		for (const AnimatedRenderItem* item : aAnimated)
		{
			if (!item->model || !item->model->GetMeshAsset())
				continue;
			const Mesh& mesh = item->model->GetMeshAsset()->GetRenderMesh();
			for (const SubMesh& subMesh : mesh.GetSubMeshes())
				if (const Material* material = SubMeshMaterial(*item->model, subMesh, myDefaultDeferredMaterial.get()); material && MayEmit(*material))
				{
					if (SkinnedMayBeSeen(GetMeshBounds(mesh), item->bones.matrices.data(), item->world * viewProjection))
						return true;
					break;
				}
		}
		// Reached only when every possibly emitting draw was found to be out of view.
		return false;
	}
}
