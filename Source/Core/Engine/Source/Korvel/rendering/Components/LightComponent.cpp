#include "Korvel/rendering/Components/LightComponent.h"

#include <Korvel/ecs/Scene.h>
#include <Korvel/ecs/TransformComponent.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace Korvel
{
	namespace
	{
		constexpr float DegreesToRadians = 3.1415927f / 180.0f;

		std::string ActorLabel(const Actor& aActor)
		{
			if (aActor.GetScene() == nullptr)
				return "an actor without a scene";
			return fmt::format("actor \"{}\"", aActor.GetScene()->GetActorName(aActor.GetID()));
		}

		// A missing number reads as 0.
		float Number(const JsonValue& aEntry, const char* aKey)
		{
			const auto member = aEntry.FindMember(aKey);
			return member != aEntry.MemberEnd() && member->value.IsNumber() ? float(member->value.GetDouble()) : 0.0f;
		}
	}

	PointLightInstance* LightComponent::CreatePointLight()
	{
		auto light = std::make_unique<PointLightInstance>();
		PointLightInstance* result = light.get();
		myInstance = std::move(light);
		return result;
	}

	SpotLightInstance* LightComponent::CreateSpotLight()
	{
		auto light = std::make_unique<SpotLightInstance>();
		SpotLightInstance* result = light.get();
		myInstance = std::move(light);
		return result;
	}

	DirectionalLightInstance* LightComponent::CreateDirectionalLight()
	{
		auto light = std::make_unique<DirectionalLightInstance>();
		DirectionalLightInstance* result = light.get();
		myInstance = std::move(light);
		return result;
	}

	void LightComponent::Deserialize(const JsonValue& aEntry, const CommonUtilities::Matrix4x4<float>& aTransform)
	{
		(void)aTransform;
		if (!aEntry.IsObject())
			return;
		const auto typeMember = aEntry.FindMember("TypeID");
		const int64_t typeID = typeMember != aEntry.MemberEnd() && typeMember->value.IsInt64() ? typeMember->value.GetInt64() : 0;
		LightType type = LightType::None;
		switch (typeID)
		{
		case 3: type = LightType::Point; break;
		case 4: type = LightType::Spot; break;
		case 5: type = LightType::Directional; break;
		default: return;
		}
		if (myInstance && myInstance->GetType() != type)
		{
			// Settings of another kind came first; the entry's kind wins.
			fmt::print("Light of {}: its settings were for another kind of light; they are dropped\n", ActorLabel(GetActor()));
			myInstance.reset();
		}
		if (!myInstance)
		{
			if (type == LightType::Point)
				CreatePointLight();
			else if (type == LightType::Spot)
				CreateSpotLight();
			else
				CreateDirectionalLight();
		}
		LightData& data = myInstance->myData;
		const Actor& owner = GetActor();
		if (owner.GetScene() != nullptr && owner.HasComponent<TransformComponent>())
		{
			TransformComponent& transform = *owner.GetTransform();
			const CommonUtilities::Vector3<float> position = transform.GetWorldPosition();
			data.myPosition[0] = position.x;
			data.myPosition[1] = position.y;
			data.myPosition[2] = position.z;
			if (type != LightType::Point)
			{
				const CommonUtilities::Vector3<float> forward = transform.GetForward();
				data.myDirection[0] = forward.x;
				data.myDirection[1] = forward.y;
				data.myDirection[2] = forward.z;
			}
			data.myView = transform.GetWorldMatrix().GetFastInverse();
		}
		data.myCastsShadows = 0;

		float color[4] = {0.0f, 0.0f, 0.0f, 0.0f};
		const auto colorMember = aEntry.FindMember("Color");
		bool colorRead = colorMember != aEntry.MemberEnd() && colorMember->value.IsArray() && colorMember->value.Size() >= 4;
		for (rapidjson::SizeType i = 0; colorRead && i < 4; ++i)
		{
			colorRead = colorMember->value[i].IsNumber();
			if (colorRead)
				color[i] = float(colorMember->value[i].GetDouble());
		}
		if (!colorRead)
		{
			fmt::print("Light of {}: \"Color\" is not an array of four numbers; the light is black\n", ActorLabel(owner));
			std::fill(std::begin(color), std::end(color), 0.0f);
		}
		data.myColor[0] = color[0];
		data.myColor[1] = color[1];
		data.myColor[2] = color[2];
		const float scale = type == LightType::Directional ? 0.1f : 10000.0f;
		data.myIntensity = color[3] * Number(aEntry, "Intensity") * scale;
		if (!std::isfinite(data.myIntensity) || data.myIntensity < 0.0f)
		{
			fmt::print("Light of {}: intensity {} cannot light anything; the light is black\n", ActorLabel(owner), data.myIntensity);
			data.myIntensity = 0.0f;
		}
		data.myType = int32_t(type);
		if (type == LightType::Directional)
			return;

		if (type == LightType::Spot)
		{
			data.myInnerAngle = Number(aEntry, "InnerConeAngle") * DegreesToRadians;
			data.myOuterAngle = Number(aEntry, "OuterConeAngle") * DegreesToRadians;
		}
		data.myRadius = Number(aEntry, "AttenuationRadius");
		if (!std::isfinite(data.myRadius) || data.myRadius < 0.0f)
		{
			fmt::print("Light of {}: attenuation radius {} is not a distance; the light reaches nothing\n", ActorLabel(owner), data.myRadius);
			data.myRadius = 0.0f;
		}
	}

	void LightComponent::OnStart()
	{
		if (!myInstance)
			return;
		switch (myInstance->GetType())
		{
		case LightType::Directional:
		{
			auto& light = static_cast<DirectionalLightInstance&>(*myInstance);
			light.Setup();
			// The cascades follow the camera of the first frame that draws the
			// light, on the thread that records frames.
			light.myCascadesPending = true;
			break;
		}
		case LightType::Point: static_cast<PointLightInstance&>(*myInstance).Setup(); break;
		case LightType::Spot: static_cast<SpotLightInstance&>(*myInstance).Setup(); break;
		default: break;
		}
	}
}
