#pragma once
// A light on an actor: one point, spot or directional light instance, placed
// from the actor when the component is read and set up (shadow maps and
// matrices) when the scene starts. Moving the actor later does not move it.
#include <Korvel/ecs/Component.h>
#include <Korvel/rendering/Light.h>

#include <memory>

namespace Korvel
{
	class LightComponent : public Component
	{
	public:
		// "TypeID" 3 point, 4 spot, 5 directional (any other: nothing is read),
		// "Color" (four numbers: colour and an intensity factor), "Intensity",
		// "InnerConeAngle" and "OuterConeAngle" in degrees, "AttenuationRadius".
		// Values that cannot light anything are reported with a line.
		void Deserialize(const JsonValue& aEntry, const CommonUtilities::Matrix4x4<float>& aTransform) override;
		// Shadow set-up by kind; the light is enabled from here on.
		void OnStart() override;

		LightInstance* GetLightInstance() const { return myInstance.get(); }
		// Replace any instance with a new one with construction values.
		PointLightInstance* CreatePointLight();
		SpotLightInstance* CreateSpotLight();
		DirectionalLightInstance* CreateDirectionalLight();

	private:
		std::unique_ptr<LightInstance> myInstance;
	};
}
