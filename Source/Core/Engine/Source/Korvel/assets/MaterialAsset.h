#pragma once

#include <Korvel/assets/Asset.h>
#include <Korvel/core/JsonDocument.h>
#include <Korvel/rendering/Material.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Korvel
{
	// A material file (JSON, name beginning "M_"): its "PSO" section becomes
	// the material's pipeline, "Settings" its parameter values and "Textures"
	// its textures. Also reads material objects embedded in other files.
	class MaterialAsset : public Asset
	{
	public:
		// False for a name without the "M_" prefix (the file is not opened),
		// without a renderer, for a file that does not parse or whose root has
		// no "PSO", and for a reload whose "PSO" names a shader that cannot be
		// had or whose pipeline cannot be built (the material stays as it was).
		// Everything after that is lenient and the load succeeds.
		bool Load(const std::filesystem::path& aPath) override;

		// Reads one material object. The material is rebuilt from scratch, so
		// a reload holds exactly the layout and slots of the current shaders;
		// when the pipeline cannot be built the material keeps what it had.
		// A named shader that cannot be had leaves its stage empty, with a
		// line on stdout.
		void LoadFromJson(const JsonValue& aRoot);

		// The PSO readers: true when the member was present and accepted (by
		// code or by name) and written to aField; false leaves aField as it was.
		static bool ReadDomain(uint8_t& aField, const JsonValue& aPSO);
		static bool ReadPrimitiveTopology(uint8_t& aField, const JsonValue& aPSO);
		static bool ReadBlendMode(uint8_t& aField, const JsonValue& aPSO);
		static bool ReadRasterizerState(uint8_t& aField, const JsonValue& aPSO);
		static bool ReadDepthStencilState(uint8_t& aField, const JsonValue& aPSO);

		// "Settings": each member naming a parameter is written by the JSON
		// kind of its value (integer: int; real: float; array or object: a
		// float vector of as many components as were read).
		void ReadSettings(const JsonValue& aSettings);
		bool ReadVectorSetting(std::string_view aName, const JsonValue& aValue);
		// "Textures" by slot name (an unknown texture empties the slot), and
		// the four aliases "Color", "Normal", "Material", "Effect" (an unknown
		// texture falls back to the alias's default texture).
		void ReadTextures(const JsonValue& aTextures);
		void ReadTextureAliases(const JsonValue& aTextures);

		const Material& GetMaterial() const { return myMaterial; }
		Material& GetMaterial() { return myMaterial; }

	protected:
		// The named shaders that could not be had, in words, and how many.
		struct ShaderFaults
		{
			std::string myText;
			int myCount = 0;
		};
		// The "Name" and "PSO" of a material object with its shaders fetched.
		static ShaderFaults ReadDescription(const JsonValue& aRoot, MaterialPSO& aDescription);
		// Builds the material of aDescription and aRoot's "Settings" and
		// "Textures". False when the pipeline cannot be built: a reload then
		// leaves the material untouched, other loads still take the file's
		// settings and textures into the material as it is.
		bool Build(const JsonValue& aRoot, const MaterialPSO& aDescription, const ShaderFaults& aFaults, bool aIsReload = false);

		// Applies "Settings" and "Textures" of aRoot to aMaterial.
		static void ReadSettingsInto(Material& aMaterial, const JsonValue& aSettings);
		static void ReadTexturesInto(Material& aMaterial, const JsonValue& aTextures);
		static void ReadTextureAliasesInto(Material& aMaterial, const JsonValue& aTextures);

		Material myMaterial;
		// Whether a load from a file succeeded: later loads are reloads.
		bool myHasLoaded = false;
	};

	// Tries aNames in order; the first member of aObject present is read into
	// aOut when it is a number. False when none is present or it is no number.
	bool ReadFirstComponent(float& aOut, const JsonValue& aObject, const std::vector<std::string>& aNames);

	// The slot an alias stands for ("Color": "AlbedoTexture", "Normal":
	// "NormalTexture", "Material": "MaterialTexture", "Effect":
	// "EffectsTexture"); empty for any other name. Exact, case-sensitive.
	std::string_view GetTextureAliasSlot(std::string_view aAlias);
}
