// Particle-system files: {"Emitters": [emitter objects]}; each emitter's
// settings are read here, each module reads its own parameters through a
// visitor. The system is built apart and taken only when the whole file
// read cleanly, so a malformed file (or a failed reload) leaves the system
// as it was.
#include <Korvel/particles/ParticleSystem.h>

#include <Korvel/assets/AssetManager.h>
#include <Korvel/assets/LoadFault.h>
#include <Korvel/assets/MaterialAsset.h>
#include <Korvel/assets/TextureAsset.h>
#include <Korvel/core/JsonDocument.h>
#include <Korvel/particles/DeserializationVisitor.h>
#include <Korvel/particles/ParticleModuleRegistry.h>

#include <fmt/core.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace Korvel
{
	namespace
	{
		const JsonValue* FindMember(const JsonValue& aObject, const char* aName)
		{
			const auto found = aObject.FindMember(aName);
			return found == aObject.MemberEnd() ? nullptr : &found->value;
		}

		std::string_view View(const JsonValue& aString) { return { aString.GetString(), aString.GetStringLength() }; }

		void ReadBool(const JsonValue& aObject, const char* aName, bool& aTarget)
		{
			if (const JsonValue* value = FindMember(aObject, aName); value && value->IsBool())
				aTarget = value->GetBool();
		}

		void ReadNumber(const JsonValue& aObject, const char* aName, float& aTarget)
		{
			if (const JsonValue* value = FindMember(aObject, aName); value && value->IsNumber())
				aTarget = JsonToFloat(*value);
		}

		// Only a number written with a fraction or an exponent, within the float range.
		void ReadDouble(const JsonValue& aObject, const char* aName, float& aTarget)
		{
			if (const JsonValue* value = FindMember(aObject, aName); value && value->IsDouble() && std::fabs(value->GetDouble()) <= double(FLT_MAX))
				aTarget = static_cast<float>(value->GetDouble());
		}

		const JsonValue* FindInteger(const JsonValue& aObject, const char* aName)
		{
			const JsonValue* value = FindMember(aObject, aName);
			return value && value->IsInt() ? value : nullptr;
		}

		// The components of an {"x", "y", "z"} object that are present.
		bool ReadVector(const JsonValue& aObject, const char* aName, CommonUtilities::Vector3<float>& aTarget, std::string& aError)
		{
			const JsonValue* value = FindMember(aObject, aName);
			if (value == nullptr || !value->IsObject())
				return true;
			float components[3] = { aTarget.x, aTarget.y, aTarget.z };
			std::string error;
			if (!ReadVectorComponents(*value, components, 3, error))
			{
				aError = fmt::format("\"{}\" {}", aName, error);
				return false;
			}
			aTarget = { components[0], components[1], components[2] };
			return true;
		}

		bool ReadBursts(const JsonValue& aObject, Emitter& aEmitter, std::string& aError)
		{
			aEmitter.Bursts.clear();
			const JsonValue* bursts = FindMember(aObject, "Bursts");
			if (bursts == nullptr || !bursts->IsArray())
				return true;
			for (rapidjson::SizeType index = 0; index < bursts->Size(); ++index)
			{
				const JsonValue& entry = (*bursts)[index];
				if (!entry.IsObject())
				{
					aError = fmt::format("burst {} is not an object", index);
					return false;
				}
				Burst burst;
				if (const JsonValue* time = FindMember(entry, "Time"))
				{
					if (!time->IsNumber())
					{
						aError = fmt::format("burst {}: \"Time\" is not a number", index);
						return false;
					}
					burst.Time = JsonToFloat(*time);
				}
				if (const JsonValue* count = FindMember(entry, "Count"))
				{
					if (!count->IsInt())
					{
						aError = fmt::format("burst {}: \"Count\" is not an integer", index);
						return false;
					}
					burst.Count = count->GetInt();
				}
				aEmitter.Bursts.push_back(burst);
			}
			return true;
		}

		bool ReadModules(const JsonValue& aObject, Emitter& aEmitter, std::string& aError)
		{
			aEmitter.Modules.clear();
			const JsonValue* modules = FindMember(aObject, "Modules");
			if (modules == nullptr || !modules->IsArray())
				return true;
			for (rapidjson::SizeType index = 0; index < modules->Size(); ++index)
			{
				const JsonValue& entry = (*modules)[index];
				if (!entry.IsObject())
				{
					aError = fmt::format("module {} is not an object", index);
					return false;
				}
				const JsonValue* type = FindMember(entry, "Type");
				if (type == nullptr)
					continue;
				if (!type->IsString())
				{
					aError = fmt::format("module {}: \"Type\" is not a string", index);
					return false;
				}
				// Unregistered types are skipped: the rest of the emitter still loads.
				std::shared_ptr<ParticleModule> module = CreateParticleModule(View(*type));
				if (!module)
					continue;
				DeserializationVisitor visitor(entry);
				module->Visit(visitor);
				if (!visitor.GetError().empty())
				{
					aError = fmt::format("module {} (\"{}\"): {}", index, View(*type), visitor.GetError());
					return false;
				}
				aEmitter.Modules.push_back(std::move(module));
			}
			return true;
		}

		// The keys in the order they apply: later ones may override earlier ones.
		bool ReadEmitter(const JsonValue& aObject, Emitter& aEmitter, std::string& aError)
		{
			if (const JsonValue* name = FindMember(aObject, "Name"); name && name->IsString())
				aEmitter.Name = View(*name);
			ReadBool(aObject, "IsRibbon", aEmitter.IsRibbon);
			if (const JsonValue* space = FindInteger(aObject, "SimulationSpace"))
				aEmitter.SimulationSpace = static_cast<SimulationSpace>(static_cast<uint8_t>(space->GetInt()));
			ReadNumber(aObject, "SpawnRate", aEmitter.SpawnRate);
			ReadNumber(aObject, "RateOverDistance", aEmitter.RateOverDistance);
			ReadNumber(aObject, "Duration", aEmitter.Duration);
			ReadBool(aObject, "Loop", aEmitter.Loop);
			ReadNumber(aObject, "InheritVelocityScale", aEmitter.InheritVelocityScale);
			if (!ReadVector(aObject, "Offset", aEmitter.LocalPosition, aError) || !ReadVector(aObject, "LocalPosition", aEmitter.LocalPosition, aError) ||
				!ReadVector(aObject, "LocalRotation", aEmitter.LocalRotation, aError))
				return false;
			if (const JsonValue* material = FindMember(aObject, "Material"); material && material->IsString() && material->GetStringLength() > 0)
			{
				if (std::shared_ptr<MaterialAsset> parent = AssetManager::Get()->GetAsset<MaterialAsset>(View(*material)))
					aEmitter.SetMaterialParent(parent);
			}
			if (const JsonValue* texture = FindMember(aObject, "Texture"); texture && texture->IsString() && texture->GetStringLength() > 0)
			{
				if (std::shared_ptr<TextureAsset> asset = AssetManager::Get()->GetAsset<TextureAsset>(View(*texture)))
					aEmitter.SetTexture(asset);
			}
			if (const JsonValue* mode = FindInteger(aObject, "RenderMode"))
				aEmitter.SetRenderMode(static_cast<uint8_t>(mode->GetInt()));
			if (const JsonValue* mode = FindInteger(aObject, "BlendMode"))
				aEmitter.SetBlendMode(static_cast<uint8_t>(mode->GetInt()));
			ReadBool(aObject, "UseChannelMask", aEmitter.UseChannelMask);
			ReadBool(aObject, "UseSoftParticles", aEmitter.UseSoftParticles);
			ReadDouble(aObject, "SoftParticlesSoftness", aEmitter.SoftParticlesSoftness);
			ReadBool(aObject, "UsePosterization", aEmitter.UsePosterization);
			if (const JsonValue* steps = FindInteger(aObject, "PosterizationSteps"))
				aEmitter.PosterizationSteps = steps->GetInt();
			ReadDouble(aObject, "PosterizationFade", aEmitter.PosterizationFade);
			return ReadBursts(aObject, aEmitter, aError) && ReadModules(aObject, aEmitter, aError);
		}
	}

	bool ParticleSystem::Load(const std::filesystem::path& aPath)
	{
		const std::string fileName = aPath.filename().string();
		JsonDocument document;
		if (!document.LoadFromFile(aPath.string()))
		{
			const std::string fault = document.DescribeLoadFailure();
			ReportLoadFault(fault, fmt::format("Particle system {}: {}; the file is not loaded", fileName, fault));
			return false;
		}

		std::vector<std::shared_ptr<Emitter>> emitters;
		size_t listed = 0;
		const JsonValue& root = document.GetRoot();
		const JsonValue* list = root.IsObject() ? FindMember(root, "Emitters") : nullptr;
		if (list != nullptr && list->IsArray())
		{
			listed = list->Size();
			for (rapidjson::SizeType index = 0; index < list->Size(); ++index)
			{
				const JsonValue& entry = (*list)[index];
				std::string error;
				if (!entry.IsObject())
				{
					error = "is not an object";
				}
				else
				{
					auto emitter = std::make_shared<Emitter>();
					emitter->Name = "TempName";
					if (ReadEmitter(entry, *emitter, error))
					{
						// Those past the bound are still read, so a fault in one
						// refuses the file as anywhere else.
						if (emitters.size() < MaxEmitters)
						{
							emitters.push_back(std::move(emitter));
						}
						continue;
					}
				}
				const std::string fault = fmt::format("emitter {}: {}", index, error);
				ReportLoadFault(fault, fmt::format("Particle system {}: {}; the file is not loaded", fileName, fault));
				return false;
			}
		}
		if (listed > MaxEmitters)
		{
			fmt::print("Particle system {}: {} emitters, more than the {} one system holds; the first {} are kept\n", fileName, listed,
				MaxEmitters, MaxEmitters);
		}
		uint64_t asked = 0;
		for (const std::shared_ptr<Emitter>& emitter : emitters)
		{
			for (const Burst& burst : emitter->Bursts)
			{
				asked += static_cast<uint64_t>(std::max(burst.Count, 0));
			}
		}
		if (asked > MaxParticles)
		{
			fmt::print("Particle system {}: its bursts add up to {} particles, more than the {} one system holds; births past that are dropped\n",
				fileName, asked, MaxParticles);
		}
		myEmitters = std::move(emitters);
		return true;
	}
}
