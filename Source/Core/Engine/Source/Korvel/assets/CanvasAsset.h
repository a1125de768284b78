#pragma once

#include <Korvel/assets/Asset.h>
#include <Korvel/core/JsonDocument.h>

#include <memory>
#include <mutex>

namespace Korvel
{
	class Scene;

	// A screen of UI elements from a "_Canvas" JSON file. The asset keeps the
	// parsed file; every UI layer that attaches builds it again into its own
	// scene, one actor per element with the components its records ask for.
	//
	// The tree is replaced whole by a successful (re)load and never changed
	// in place, so a build holds the tree it started with even when a reload
	// on another thread replaces it meanwhile.
	class CanvasAsset : public Asset
	{
	public:
		// False for a name not ending "_Canvas", a file that does not open or
		// parse, or a root without "Elements"; the previous tree is then kept.
		bool Load(const std::filesystem::path& aPath) override;

		// Builds the current tree into aScene.
		void Instantiate(Scene& aScene) const;
		// Builds the elements of a canvas document's root into aScene.
		// Malformed elements and records are reported with one line each on
		// stdout and skipped; the rest is built.
		void BuildElements(Scene& aScene, const JsonValue& aRoot) const;

		// The current tree; null until the first successful load.
		std::shared_ptr<const JsonDocument> GetDocument() const;

	private:
		mutable std::mutex myDocumentMutex;
		std::shared_ptr<const JsonDocument> myDocument;
	};
}
