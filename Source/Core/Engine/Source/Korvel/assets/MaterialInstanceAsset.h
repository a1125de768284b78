#pragma once

#include <Korvel/assets/MaterialAsset.h>

#include <functional>
#include <memory>
#include <string_view>

namespace Korvel
{
	// A named, independent copy of a material (its parent): a pipeline of its
	// own, the parent's parameter values and texture references at the moment
	// of the copy (by name, when the parent's shaders were reloaded since it
	// was built). Later changes on either side never reach the other.
	// Instances are made in code, never loaded from a file.
	class MaterialInstanceAsset : public MaterialAsset
	{
	public:
		// Makes this a copy of aParent (not empty) named aName. When the copy's
		// pipeline cannot be built the instance keeps its name and parent with
		// a cleared material.
		void SetParent(std::string_view aName, std::shared_ptr<MaterialAsset> aParent);
		// SetParent, then aObject's "Settings" and "Textures" (slot names only).
		void InitFromJson(std::string_view aName, std::shared_ptr<MaterialAsset> aParent, const JsonValue& aObject);
		// The UI sprite form: "BaseMaterial" names the parent, "Material" holds
		// "Settings" and "Textures", "Texture" fills "AlbedoTexture". False, with
		// the instance left unnamed and empty, when the parent is not found.
		bool LoadFromJson(std::string_view aName, const JsonValue& aRecord);

		const std::shared_ptr<MaterialAsset>& GetParent() const { return myParent; }

	private:
		std::shared_ptr<MaterialAsset> myParent;
	};

	// Applies a level "Parameters" array to an instance: Type 0 scalars,
	// Type 1 vectors sized by the parameter, Type 3 textures; other entries
	// and malformed ones are skipped.
	void ApplyMaterialParameters(MaterialInstanceAsset& aInstance, const JsonValue& aParameters);

	// Resolves a component record's "Materials" list for a model of
	// aSlotCount material slots and hands each resolved slot to aSetMaterial,
	// in slot order: the material asset named by "Name", or for an entry with
	// "Parent" the cached instance of that name (made and filled with the
	// entry's "Parameters" when none is live), or the default material.
	// Slots past the list keep what they had.
	void ResolveModelMaterials(const JsonValue& aComponentRecord, unsigned aSlotCount,
		const std::function<void(unsigned, std::shared_ptr<MaterialAsset>)>& aSetMaterial);

	// Applies aComponentRecord's "Materials" to a model's material slots.
	template <class TModel>
	void LoadModelMaterials(const JsonValue& aComponentRecord, TModel& aModel)
	{
		ResolveModelMaterials(aComponentRecord, aModel.GetMaterialCount(),
			[&aModel](unsigned aSlot, std::shared_ptr<MaterialAsset> aMaterial) { aModel.SetMaterial(aSlot, std::move(aMaterial)); });
	}
}
