#pragma once

#include <Korvel/assets/Asset.h>
#include <Korvel/core/JsonDocument.h>
#include <Korvel/physics/PhysicsTypes.h>

#include <CommonUtilities/Matrix4x4.h>

#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <stop_token>

namespace Korvel
{
	class Actor;
	class Scene;

	// A level file written by the level editor: actors with transforms,
	// editor components and tags, in the editor's axis convention.
	// Instantiate turns it into actors of a scene and applies the level's
	// settings file; it only reads the document, so one level may fill
	// several scenes.
	class LevelAsset : public Asset
	{
	public:
		~LevelAsset() override;

		// Refuses names without the "_Level" ending before opening the file.
		// A failed load (unreadable file, bad JSON, no array "Actors") keeps
		// the document of the last good load.
		bool Load(const std::filesystem::path& aPath) override;

		// Creates the level's actors in aScene, then applies the settings
		// file found for the level's name below the asset folder "Level".
		// A stop request ends the work after the actor being created; the
		// settings are then not applied.
		void Instantiate(Scene& aScene, std::stop_token aStop = {});

		// The parsed file of the last good load (null before one). A reload
		// replaces the pointer, so a scene being filled keeps reading the
		// document it started with.
		std::shared_ptr<const rapidjson::Document> GetDocument() const;

	private:
		void LoadActors(Scene& aScene, const rapidjson::Document& aDocument, const std::stop_token& aStop);
		void LoadActor(Scene& aScene, const JsonValue& aActorEntry, std::size_t aIndex);
		void LoadComponent(const JsonValue& aActorEntry, const JsonValue& aComponentEntry, Actor& aActor, std::size_t aActorIndex);
		// The component's transform relative to its actor; false (with the
		// identity) when the entry's own matrix is malformed.
		bool ReadComponentTransform(const JsonValue& aComponentEntry, const JsonValue& aActorEntry, CommonUtilities::Matrix4x4<float>& aOut) const;
		void LoadLevelSettings(Scene& aScene, const std::filesystem::path& aPath);
		// The box (6), sphere (7) or capsule (8) of a collider entry, sized by
		// the scale of the component's world matrix (capsules unscaled).
		static void ReadColliderShape(int64_t aTypeID, const JsonValue& aComponentEntry, const CommonUtilities::Matrix4x4<float>& aActorWorld,
		                              const CommonUtilities::Matrix4x4<float>& aComponentTransform, ColliderShape& aShape);

		mutable std::mutex myDocumentMutex;
		std::shared_ptr<const rapidjson::Document> myDocument;
	};

	// What the tag "Player" gives an actor: the game's player component,
	// which the engine cannot name. The game installs it at start-up; without
	// it the tag means nothing.
	using PlayerTagHandler = void (*)(Actor& aActor);
	void SetPlayerTagHandler(PlayerTagHandler aHandler);
}
