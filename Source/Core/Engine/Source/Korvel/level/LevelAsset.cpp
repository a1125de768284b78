/*
 * Loads a level editor JSON file into a shared, read-only document and later builds scene actors
 * from it. Load checks the name and the "Actors" array, then swaps the document pointer under a
 * mutex. Instantiate takes a snapshot of that pointer and creates one actor per valid entry with
 * its matrix, components and tags. It then finds the level's settings file and applies it to the
 * scene, its components and the global sky choice. Components are chosen by "TypeID": mesh,
 * animated mesh with stats, light, collider, or a custom loader looked up by class name.
 */
#include <Korvel/level/LevelAsset.h>

#include <Korvel/animation/AnimationComponent.h>
#include <Korvel/components/StatComponent.h>
#include <Korvel/assets/AssetManager.h>
#include <Korvel/assets/AssetNames.h>
#include <Korvel/assets/AssetPaths.h>
#include <Korvel/assets/LoadFault.h>
#include <Korvel/core/Utilities.h>
#include <Korvel/ecs/Scene.h>
#include <Korvel/ecs/TransformComponent.h>
#include <Korvel/level/LevelMatrix.h>
#include <Korvel/level/LevelSettings.h>
#include <Korvel/level/LevelSky.h>
#include <Korvel/physics/CharacterControllerComponent.h>
#include <Korvel/physics/RigidBodyComponent.h>
#include <Korvel/rendering/Components/LightComponent.h>
#include <Korvel/rendering/Components/MeshComponent.h>

#include <fmt/core.h>

#include <atomic>

#include <algorithm>
#include <string>

namespace Korvel
{
	namespace
	{
		// Atomic, so the game can install the handler while loader threads read it. Null makes the
		// "Player" tag do nothing.
		std::atomic<PlayerTagHandler> ourPlayerTagHandler{ nullptr };
	}

	void SetPlayerTagHandler(PlayerTagHandler aHandler)
	{
		ourPlayerTagHandler.store(aHandler);
	}

	namespace
	{
		const JsonValue* FindMember(const JsonValue& aObject, const char* aName)
		{
			const auto member = aObject.FindMember(aName);
			return member == aObject.MemberEnd() ? nullptr : &member->value;
		}
	}

	LevelAsset::~LevelAsset() = default;

	std::shared_ptr<const rapidjson::Document> LevelAsset::GetDocument() const
	{
		std::lock_guard lock(myDocumentMutex);
		return myDocument;
	}

	bool LevelAsset::Load(const std::filesystem::path& aPath)
	{
		// Only names ending in "_Level" are accepted; the size test turns away names shorter than
		// that ending.
		if (myName.size() < 6 || !EndsWith(myName, "_Level"))
		{
			return false;
		}
		// The text is parsed in place and kept with the document, whose
		// strings point into it.
		struct ParsedLevel
		{
			std::string text;
			rapidjson::Document document;
		};
		// The text and the document share one allocation, because in-place parsing leaves the
		// document's strings pointing into the text.
		auto parsed = std::make_shared<ParsedLevel>();
		if (!ReadWholeFile(aPath, parsed->text))
		{
			NoteLoadFault("the file cannot be read");
			return false;
		}
		// Parsed like every other JSON file of the engine: iteratively, so
		// nesting of any depth cannot exhaust the loader thread's stack.
		const rapidjson::ParseResult result = ParseJsonInPlace(parsed->document, parsed->text);
		if (result.IsError())
		{
			NoteLoadFault(DescribeJsonParseError(result));
			return false;
		}
		if (!parsed->document.IsObject())
		{
			NoteLoadFault("it does not hold a JSON object");
			return false;
		}
		// Aliasing pointer: it points at the document but owns the whole ParsedLevel, so the text
		// lives as long as anyone holds the document.
		std::shared_ptr<const rapidjson::Document> document(parsed, &parsed->document);
		const JsonValue* actors = FindMember(*document, "Actors");
		if (actors == nullptr)
		{
			NoteLoadFault("it has no \"Actors\" member");
			return false;
		}
		if (!actors->IsArray())
		{
			ReportLoadFault("\"Actors\" is not an array", fmt::format("Level \"{}\" refused: \"Actors\" is not an array", myName));
			return false;
		}
		// The lock covers only the swap; parsing happens outside it, so GetDocument is never held
		// up by a load.
		std::lock_guard lock(myDocumentMutex);
		myDocument = std::move(document);
		return true;
	}

	void LevelAsset::Instantiate(Scene& aScene, std::stop_token aStop)
	{
		// A snapshot taken once, so a reload during instantiation does not change the document
		// being read.
		const std::shared_ptr<const rapidjson::Document> document = GetDocument();
		if (document)
		{
			LoadActors(aScene, *document, aStop);
		}
		else
		{
			// Without a document the scene still gets the level's name, and the settings file is
			// still applied below.
			aScene.SetName(myName);
		}
		if (aStop.stop_requested())
		{
			return;
		}

		std::filesystem::path settingsPath;
		// Example: "Forest_Level" searches for "Forest_Settings.json" anywhere below the Level
		// asset folder. If no such file exists, the scene and sky are left untouched.
		if (FindJsonFile(GetAssetPath("Level"), GetLevelSettingsStem(myName), settingsPath))
		{
			LoadLevelSettings(aScene, settingsPath);
		}
	}

	void LevelAsset::LoadActors(Scene& aScene, const rapidjson::Document& aDocument, const std::stop_token& aStop)
	{
		aScene.SetName(myName);
		const JsonValue* actors = FindMember(aDocument, "Actors");
		if (actors == nullptr || !actors->IsArray())
		{
			return;
		}
		// The stop request is checked only between actors, so an actor that has been started is
		// always finished.
		for (rapidjson::SizeType i = 0; i < actors->Size() && !aStop.stop_requested(); ++i)
		{
			LoadActor(aScene, (*actors)[i], i);
		}
	}

	void LevelAsset::LoadActor(Scene& aScene, const JsonValue& aActorEntry, std::size_t aIndex)
	{
		const JsonValue* name = aActorEntry.IsObject() ? FindMember(aActorEntry, "Name") : nullptr;
		if (name == nullptr || !name->IsString())
		{
			fmt::print("Level \"{}\": actor {} skipped: no string \"Name\"\n", myName, aIndex);
			return;
		}
		const JsonValue* transform = FindMember(aActorEntry, "Transform");
		// Actors without a valid matrix are never created. ReadComponentTransform relies on this
		// when it reads aActorEntry["Transform"] without checking it.
		if (transform == nullptr || !IsJsonMatrix(*transform))
		{
			fmt::print("Level \"{}\": actor {} \"{}\" skipped: \"Transform\" is not an array of 16 numbers\n", myName, aIndex, name->GetString());
			return;
		}

		Actor actor = aScene.CreateActor(std::string_view(name->GetString(), name->GetStringLength()));
		actor.GetTransform()->SetLocalMatrix(ReadMatrixFromJson(*transform));

		if (const JsonValue* components = FindMember(aActorEntry, "Components"))
		{
			if (!components->IsArray())
			{
				fmt::print("Level \"{}\": actor {}: \"Components\" is not an array, no components read\n", myName, aIndex);
			}
			else
			{
				for (const JsonValue& component : components->GetArray())
				{
					// Components are read in file order; a bad entry skips only that component.
					LoadComponent(aActorEntry, component, actor, aIndex);
				}
			}
		}

		if (const JsonValue* tags = FindMember(aActorEntry, "Tags"))
		{
			if (!tags->IsArray())
			{
				fmt::print("Level \"{}\": actor {}: \"Tags\" is not an array, no tags read\n", myName, aIndex);
				// Returning here ends only the tag handling, since tags are the last part of an
				// actor that is read.
				return;
			}
			for (const JsonValue& tag : tags->GetArray())
			{
				if (!tag.IsString())
				{
					fmt::print("Level \"{}\": actor {}: a tag that is not a string is ignored\n", myName, aIndex);
					continue;
				}
				const std::string_view text(tag.GetString(), tag.GetStringLength());
				if (text == "CharacterController")
				{
					// Repeated "CharacterController" tags add only one controller. "RigidBody"
					// reuses the body that any collider components have already created.
					if (!actor.HasComponent<CharacterControllerComponent>())
					{
						actor.AddComponent<CharacterControllerComponent>();
					}
				}
				else if (text == "RigidBody")
				{
					actor.GetOrAddComponent<RigidBodyComponent>();
				}
				else if (text == "Player")
				{
					// The game's player component, through the game's handler.
					if (const PlayerTagHandler handler = ourPlayerTagHandler.load())
					{
						handler(actor);
					}
				}
				// Every other tag means nothing.
			}
		}
	}

	bool LevelAsset::ReadComponentTransform(const JsonValue& aComponentEntry, const JsonValue& aActorEntry, CommonUtilities::Matrix4x4<float>& aOut) const
	{
		// Reset first, so every return, true or false, starts from the identity unless a matrix is
		// read.
		aOut = CommonUtilities::Matrix4x4<float>();
		const JsonValue* parent = FindMember(aComponentEntry, "Parent");
		// Without a parent name the component sits at the actor's origin.
		if (parent == nullptr || !parent->IsString() || parent->GetStringLength() == 0)
		{
			return true;
		}
		const JsonValue* breakdown = FindMember(aComponentEntry, "TransformBreakdown");
		const JsonValue* world = breakdown != nullptr && breakdown->IsObject() ? FindMember(*breakdown, "WorldTransform") : nullptr;
		if (world != nullptr)
		{
			if (!IsJsonMatrix(*world))
			{
				return false;
			}
			// The actor entry's own matrix was checked before its components are read.
			const CommonUtilities::Matrix4x4<float> actorMatrix = ReadMatrixFromJson(aActorEntry["Transform"]);
			// World times the inverse of the actor's matrix gives a local matrix whose product
			// with the actor's matrix returns the world matrix.
			aOut = ReadMatrixFromJson(*world) * CommonUtilities::Matrix4x4<float>::GetInverse(actorMatrix);
			return true;
		}
		const JsonValue* transform = FindMember(aComponentEntry, "Transform");
		if (transform == nullptr || !IsJsonMatrix(*transform))
		{
			return false;
		}
		aOut = ReadMatrixFromJson(*transform);
		return true;
	}

	void LevelAsset::LoadComponent(const JsonValue& aActorEntry, const JsonValue& aComponentEntry, Actor& aActor, std::size_t aActorIndex)
	{
		if (!aComponentEntry.IsObject())
		{
			fmt::print("Level \"{}\": actor {}: a component entry that is not an object is skipped\n", myName, aActorIndex);
			return;
		}
		// A missing "TypeID" stays 0, which matches no case below, so only the transform is
		// checked and nothing is created.
		int64_t typeID = 0;
		if (const JsonValue* type = FindMember(aComponentEntry, "TypeID"))
		{
			if (!type->IsInt64())
			{
				fmt::print("Level \"{}\": actor {}: a component whose \"TypeID\" is not an integer is skipped\n", myName, aActorIndex);
				return;
			}
			typeID = type->GetInt64();
		}

		CommonUtilities::Matrix4x4<float> transform;
		if (!ReadComponentTransform(aComponentEntry, aActorEntry, transform))
		{
			fmt::print("Level \"{}\": actor {}: a component with a \"Parent\" but no 16-number \"Transform\" or \"WorldTransform\" is skipped\n", myName, aActorIndex);
			return;
		}

		// TypeID -1 marks a custom component that is identified by its class name.
		if (typeID == -1)
		{
			const JsonValue* customType = FindMember(aComponentEntry, "CustomType");
			if (customType == nullptr || !customType->IsString())
			{
				fmt::print("Level \"{}\": actor {}: a custom component without a string \"CustomType\" is skipped\n", myName, aActorIndex);
				return;
			}
			const std::string_view className(customType->GetString(), customType->GetStringLength());
			// Script-graph variable values, read by the script component's loader.
			if (StartsWith(className, "VS_"))
			{
				return;
			}
			// Class names with no registered loader are skipped without a message.
			if (const CustomComponentLoader* loader = AssetManager::Get()->FindCustomComponentLoader(className))
			{
				(*loader)(aActorEntry, aComponentEntry, transform, aActor);
			}
			return;
		}
		switch (typeID)
		{
		case 1:
			// Only meshes and animated meshes get the quarter turn; lights, stats and colliders
			// use the plain transform.
			aActor.AddComponent<MeshComponent>()->Deserialize(aComponentEntry, TurnMeshTransform(transform));
			break;
		case 2:
			// The animated mesh, and beside it the actor's statistics.
			aActor.AddComponent<AnimationComponent>()->Deserialize(aComponentEntry, TurnMeshTransform(transform));
			aActor.AddComponent<StatComponent>()->Deserialize(aComponentEntry, transform);
			break;
		case 3:
		case 4:
		case 5:
			// The light's own reader tells the three kinds apart again.
			aActor.AddComponent<LightComponent>()->Deserialize(aComponentEntry, transform);
			break;
		case 6:
		case 7:
		case 8:
		{
			// All collider entries of one actor add shapes to the same body.
			RigidBodyComponent* body = aActor.GetOrAddComponent<RigidBodyComponent>();
			ColliderShape shape;
			ReadColliderShape(typeID, aComponentEntry, aActor.GetTransform()->GetWorldMatrix(), transform, shape);
			body->AddCollider(shape, transform);
			break;
		}
		default:
			break;
		}
		// Any other kind creates nothing.
	}

	void LevelAsset::ReadColliderShape(int64_t aTypeID, const JsonValue& aComponentEntry, const CommonUtilities::Matrix4x4<float>& aActorWorld,
	                                   const CommonUtilities::Matrix4x4<float>& aComponentTransform, ColliderShape& aShape)
	{
		const auto number = [](const JsonValue& aObject, const char* aName) {
			const JsonValue* value = aObject.IsObject() ? FindMember(aObject, aName) : nullptr;
			// A missing or non-numeric field reads as 0, so an incomplete entry gives a zero-sized
			// shape.
			return value != nullptr && value->IsNumber() ? value->GetFloat() : 0.0f;
		};
		// Scale of the component's full world matrix, used to size the box and sphere.
		const CommonUtilities::Vector3<float> scale = GetMatrixScale(aComponentTransform * aActorWorld);
		switch (aTypeID)
		{
		case 6:
		{
			const JsonValue* bounds = FindMember(aComponentEntry, "Bounds");
			const JsonValue& box = bounds != nullptr ? *bounds : aComponentEntry;
			// The file's box axes are exchanged like its matrix axes.
			aShape = { ColliderShapeType::Box, BoxCollider{ { scale.x * number(box, "y"), scale.y * number(box, "z"), scale.z * number(box, "x") } } };
			if (bounds == nullptr)
			{
				// A box entry without "Bounds" ends up with zero half extents, whatever the entry
				// itself holds.
				std::get<BoxCollider>(aShape.shape).halfExtents = {};
			}
			break;
		}
		case 7:
			// Scaled by the smallest axis: radius 1 with scale (1,2,3) gives 1.
			aShape = { ColliderShapeType::Sphere, SphereCollider{ number(aComponentEntry, "Radius") * std::min({ scale.x, scale.y, scale.z }) } };
			break;
		case 8:
			// Capsules are taken as they are, unscaled.
			aShape = { ColliderShapeType::Capsule, CapsuleCollider{ number(aComponentEntry, "HalfHeight"), number(aComponentEntry, "Radius") } };
			break;
		default:
			aShape = {};
			break;
		}
	}

	void LevelAsset::LoadLevelSettings(Scene& aScene, const std::filesystem::path& aPath)
	{
		// Held through a pointer because the scene takes ownership at the end of this method.
		auto settings = std::make_unique<JsonDocument>();
		// An unreadable settings file, or one whose root is not an object, changes neither the
		// scene nor the sky.
		if (!settings->LoadFromFile(aPath.string()) || !settings->GetRoot().IsObject())
		{
			return;
		}

		aScene.LoadLevelSettings(*settings);
		// Every component of every actor gets the same settings document.
		for (const ActorID id : aScene.GetActors())
		{
			aScene.ForEachComponent(id, [&settings](Component* aComponent) { aComponent->LoadLevelSettings(*settings); });
		}

		const JsonValue& root = settings->GetRoot();
		const JsonValue* skybox = FindMember(root, "Skybox");
		// A missing "Skybox" gives the texture name shown. A non-string value gives an empty name,
		// which means the renderer's default cube map.
		LevelSky::SetEnvironmentTexture(skybox == nullptr ? "T_CM_Level_Y" : (skybox->IsString() ? skybox->GetString() : ""));

		// If "SkyboxSettings" is present, a missing key keeps its default and a non-string key
		// becomes empty. If it is absent, the skybox returns to its defaults.
		if (const JsonValue* sky = FindMember(root, "SkyboxSettings"))
		{
			const SkySettings defaults;
			std::string model = defaults.skyboxModel;
			std::string material = defaults.skyboxMaterial;
			// A "SkyboxSettings" that is not an object names neither.
			if (sky->IsObject())
			{
				if (const JsonValue* value = FindMember(*sky, "SkyboxModel"))
				{
					model = value->IsString() ? value->GetString() : "";
				}
				if (const JsonValue* value = FindMember(*sky, "SkyboxMaterial"))
				{
					material = value->IsString() ? value->GetString() : "";
				}
			}
			LevelSky::SetSkybox(model, material);
		}
		else
		{
			LevelSky::ResetSkybox();
		}
		// Handed over last, after every reader above has used it.
		aScene.SetLevelSettingsDocument(std::move(settings));
	}
}
