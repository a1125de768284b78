#include "Korvel/rendering/Components/LightSettingsLoaders.h"

#include "Korvel/rendering/Components/LightComponent.h"

#include <Korvel/assets/AssetManager.h>
#include <Korvel/ecs/Scene.h>

#include <fmt/format.h>

namespace Korvel
{
	namespace
	{
		// The settings object: the "Value" of the second property record.
		const JsonValue* SettingsOf(const JsonValue& aEntry, const char* aClass, const Actor& aActor, const char* aResolutionKey)
		{
			const JsonValue* value = nullptr;
			if (aEntry.IsObject())
			{
				const auto properties = aEntry.FindMember("Properties");
				if (properties != aEntry.MemberEnd() && properties->value.IsArray() && properties->value.Size() >= 2
					&& properties->value[1].IsObject())
				{
					const auto found = properties->value[1].FindMember("Value");
					if (found != properties->value[1].MemberEnd() && found->value.IsObject())
						value = &found->value;
				}
			}
			if (value == nullptr || !value->HasMember("castShadows") || !value->HasMember(aResolutionKey))
			{
				const std::string_view name = aActor.GetScene() ? aActor.GetScene()->GetActorName(aActor.GetID()) : std::string_view();
				fmt::print("{} of actor \"{}\": no \"Properties\" record with \"castShadows\" and \"{}\"; entry skipped\n", aClass, name,
					aResolutionKey);
				return nullptr;
			}
			return value;
		}

		uint32_t ReadResolution(const JsonValue& aValue)
		{
			return aValue.IsUint() ? RoundUpToPowerOfTwo(aValue.GetUint()) : 0;
		}

		template <class TInstance>
		void LoadSingleSettings(const JsonValue& aEntry, Actor& aActor, const char* aClass, LightType aType)
		{
			const JsonValue* settings = SettingsOf(aEntry, aClass, aActor, "shadowMapResolution");
			if (settings == nullptr)
				return;
			LightComponent* light = aActor.GetOrAddComponent<LightComponent>();
			LightInstance* instance = light->GetLightInstance();
			if (instance != nullptr && instance->GetType() != aType)
			{
				fmt::print("{}: the actor's light is of another kind; entry skipped\n", aClass);
				return;
			}
			if (instance == nullptr)
				instance = aType == LightType::Point ? static_cast<LightInstance*>(light->CreatePointLight()) : light->CreateSpotLight();
			auto& typed = static_cast<TInstance&>(*instance);
			typed.myCastsShadows = (*settings)["castShadows"].IsTrue();
			typed.myShadowMapResolution = ReadResolution((*settings)["shadowMapResolution"]);
		}
	}

	void RegisterLightSettingsLoaders(AssetManager& aAssets)
	{
		aAssets.RegisterCustomComponentLoader("UBP_DirectionalLightSettingsComponent_C",
			[](const JsonValue&, const JsonValue& aEntry, const CommonUtilities::Matrix4x4<float>&, Actor& aActor) {
				const char* const name = "UBP_DirectionalLightSettingsComponent_C";
				const JsonValue* settings = SettingsOf(aEntry, name, aActor, "shadowMapResolutions");
				if (settings == nullptr)
					return;
				LightComponent* light = aActor.GetOrAddComponent<LightComponent>();
				LightInstance* instance = light->GetLightInstance();
				if (instance != nullptr && instance->GetType() != LightType::Directional)
				{
					fmt::print("{}: the actor's light is of another kind; entry skipped\n", name);
					return;
				}
				auto& directional = instance ? static_cast<DirectionalLightInstance&>(*instance) : *light->CreateDirectionalLight();
				directional.myCastsShadows = (*settings)["castShadows"].IsTrue();
				directional.myShadowMapResolutions = {2048, 1024, 512};
				const JsonValue& resolutions = (*settings)["shadowMapResolutions"];
				if (resolutions.IsArray())
					for (rapidjson::SizeType i = 0; i < resolutions.Size() && i < 3; ++i)
						directional.myShadowMapResolutions[i] = ReadResolution(resolutions[i]);
			});
		aAssets.RegisterCustomComponentLoader("UBP_PointLightSettingsComponent_C",
			[](const JsonValue&, const JsonValue& aEntry, const CommonUtilities::Matrix4x4<float>&, Actor& aActor) {
				LoadSingleSettings<PointLightInstance>(aEntry, aActor, "UBP_PointLightSettingsComponent_C", LightType::Point);
			});
		aAssets.RegisterCustomComponentLoader("UBP_SpotLightSettingsComponent_C",
			[](const JsonValue&, const JsonValue& aEntry, const CommonUtilities::Matrix4x4<float>&, Actor& aActor) {
				LoadSingleSettings<SpotLightInstance>(aEntry, aActor, "UBP_SpotLightSettingsComponent_C", LightType::Spot);
			});
	}
}
