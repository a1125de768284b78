#pragma once
// What a draw needs besides geometry: a pipeline state built from the
// material's shaders and fixed-function choices, up to eleven textures and a
// 128-byte block of named parameters that is uploaded as the shaders'
// "MaterialBuffer".
#include "Korvel/rendering/MaterialDomain.h"
#include "Korvel/rendering/PipelineState.h"

#include <CommonUtilities/Hash.h>
#include <CommonUtilities/Vector2.h>
#include <CommonUtilities/Vector3.h>
#include <CommonUtilities/Vector4.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Korvel
{
	class ShaderAsset;
	class TextureAsset;

	// The "PSO" section of a material file. Its name is the material's name
	// and names the pipeline's device objects.
	struct MaterialPSO
	{
		std::string Name;
		std::shared_ptr<ShaderAsset> VertexShader;
		std::shared_ptr<ShaderAsset> PixelShader;
		std::shared_ptr<ShaderAsset> GeometryShader;
		uint8_t Domain = static_cast<uint8_t>(MaterialDomain::Deferred);
		uint8_t BlendMode = static_cast<uint8_t>(Korvel::BlendMode::Opaque);
		uint8_t PrimitiveTopology = Topology::TriangleList;
		uint8_t RasterizerState = static_cast<uint8_t>(RasterizerMode::FillSolidCullBack);
		uint8_t DepthStencilState = static_cast<uint8_t>(DepthStencilMode::ReadWrite);
	};

	// One variable of the "MaterialBuffer": where it lies in the block and the
	// engine value type its HLSL type maps to.
	struct MaterialParameter
	{
		std::string myName;
		uint64_t myOffset = 0;
		uint64_t mySize = 0;
		const std::type_info* myType = &typeid(void);
	};

	using MaterialParameterIndex = std::unordered_map<std::string, size_t, CommonUtilities::FnvHash<std::string>, std::equal_to<>>;
	using MaterialTextureSlots = std::unordered_map<std::string, uint32_t, CommonUtilities::FnvHash<std::string>, std::equal_to<>>;

	// What a material's shaders declare: the "MaterialBuffer" parameters with
	// their default values, and the texture slots by lower-cased name.
	struct MaterialLayout
	{
		int32_t myMaterialBufferRegister = -1;
		uint32_t myMaterialBufferSize = 0;
		std::array<uint8_t, 128> myBlock {};
		std::vector<MaterialParameter> myParameters;
		MaterialParameterIndex myParameterIndex;
		MaterialTextureSlots myTextureSlots;
		bool myReadsSceneCopy = false; // a stage binds the lit-scene copy at t11
	};

	// Reflects the three stages' bytecode (vertex, pixel, geometry; absent
	// stages are empty) into aLayout. Textures bound at t0 to t10 become
	// slots, the first stage's register winning for a name; the first stage
	// declaring "MaterialBuffer" gives the parameters. False, with a line on
	// stdout, when that buffer does not fit the 128-byte block or holds a type
	// the engine has no value type for.
	bool ReflectMaterialLayout(std::string_view aMaterialName, const ShaderBytecode (&aStages)[3], MaterialLayout& aLayout);

	// Enters the texture bindings of t0 to t10 under their lower-cased names
	// (a name already there keeps its register). Bindings above t10 are left
	// out; those that are not the frame's own textures are reported.
	void RegisterTextureSlots(std::string_view aMaterialName, const std::vector<std::pair<std::string, uint32_t>>& aBindings,
		MaterialTextureSlots& aSlots);

	class Material
	{
	public:
		static constexpr size_t BlockSize = 128;
		static constexpr size_t TextureSlotCount = 11;

		using ParameterIndex = MaterialParameterIndex;
		using TextureSlotMap = MaterialTextureSlots;

		// Empties the parameters, the texture-slot map and the eleven textures
		// and resets the PSO to its defaults. The pipeline state, the register
		// and the block stay until the next build replaces them.
		void Clear();

		bool HasParameter(std::string_view aName) const;
		bool HasParameters() const { return !myParameters.empty(); }
		// Throws std::out_of_range for a name that is not a parameter.
		const MaterialParameter& GetParameter(std::string_view aName) const;

		// Writes the value into the block when the material has a parameter of
		// that name whose declared type is T and that lies inside the block;
		// otherwise writes nothing and returns false (a mismatch is reported on
		// stdout). T: float, int, Vector2/3/4 of float.
		template <class T>
		bool SetParameter(std::string_view aName, const T& aValue);
		template <class T>
		bool GetParameterValue(std::string_view aName, T& aValue) const;

		// Names are lower-cased first.
		bool HasTexture(std::string_view aName) const;
		bool SetTexture(std::string_view aName, std::shared_ptr<TextureAsset> aTexture);
		// The slot's texture by lower-cased name lookup; empty when unknown.
		std::shared_ptr<TextureAsset> GetTexture(std::string_view aName) const;

		const MaterialPSO& GetPSO() const { return myPSO; }
		MaterialPSO& GetPSO() { return myPSO; }
		MaterialDomain GetDomain() const { return static_cast<MaterialDomain>(myPSO.Domain); }
		const std::string& GetName() const { return myPSO.Name; }
		const PipelineState& GetPipelineState() const { return myPipelineState; }
		// The b register of the shaders' "MaterialBuffer"; -1 when they have none.
		int32_t GetMaterialBufferRegister() const { return myMaterialBufferRegister; }
		// The byte size the shaders give "MaterialBuffer"; 0 when they have none.
		uint32_t GetMaterialBufferSize() const { return myMaterialBufferSize; }
		const std::array<uint8_t, BlockSize>& GetBlock() const { return myBlock; }
		const std::vector<MaterialParameter>& GetParameters() const { return myParameters; }
		const std::array<std::shared_ptr<TextureAsset>, TextureSlotCount>& GetTextures() const { return myTextures; }
		const TextureSlotMap& GetTextureSlots() const { return myTextureSlots; }
		// Whether its shaders read the copy of the lit scene the forward pass makes.
		bool ReadsSceneCopy() const { return myReadsSceneCopy; }
		// Whether a shader of its PSO was compiled again (a reload) since the
		// pipeline was built: the draws build it again before they bind it.
		bool IsBehindItsShaders() const;

	private:
		// The pipeline build fills the layout.
		friend class Renderer;

		// The parameter of that name when its type is aType and it fits in the
		// block with aSize bytes; null otherwise. A parameter of another type
		// or size is reported on stdout when aReport is set.
		const MaterialParameter* FindTyped(std::string_view aName, const std::type_info& aType, size_t aSize, bool aReport) const;

		MaterialPSO myPSO;
		PipelineState myPipelineState;
		int32_t myMaterialBufferRegister = -1;
		uint32_t myMaterialBufferSize = 0;
		std::array<uint8_t, BlockSize> myBlock {};
		std::vector<MaterialParameter> myParameters;
		ParameterIndex myParameterIndex;
		std::array<std::shared_ptr<TextureAsset>, TextureSlotCount> myTextures;
		TextureSlotMap myTextureSlots;
		bool myReadsSceneCopy = false;
		// The bytecode (vertex, pixel, geometry) the pipeline was built from.
		// A reload gives its shader a new blob, so a different pointer means
		// a newer compile; holding the blob keeps the pointer from being reused.
		std::array<std::shared_ptr<const std::vector<uint8_t>>, 3> myBuiltFrom;
	};

	template <class T>
	bool Material::SetParameter(std::string_view aName, const T& aValue)
	{
		static_assert(std::is_trivially_copyable_v<T>);
		const MaterialParameter* parameter = FindTyped(aName, typeid(T), sizeof(T), true);
		if (parameter == nullptr)
		{
			return false;
		}
		std::memcpy(myBlock.data() + parameter->myOffset, &aValue, sizeof(T));
		return true;
	}

	template <class T>
	bool Material::GetParameterValue(std::string_view aName, T& aValue) const
	{
		static_assert(std::is_trivially_copyable_v<T>);
		const MaterialParameter* parameter = FindTyped(aName, typeid(T), sizeof(T), false);
		if (parameter == nullptr)
		{
			return false;
		}
		std::memcpy(&aValue, myBlock.data() + parameter->myOffset, sizeof(T));
		return true;
	}
}
