// Level loader threads and the main thread ask the instance cache for the
// same names at once: every caller gets the one live instance of a name.
#include "MaterialTestSupport.h"

#include <atomic>
#include <thread>
#include <vector>

namespace
{
	using namespace KorvelTest;
	using Korvel::MaterialInstanceAsset;

	using MaterialThreadTest = MaterialTest;

	TEST_F(MaterialThreadTest, ConcurrentRequestsShareOneInstancePerName)
	{
		ASSERT_TRUE(LoadMaterial("M_Parent", R"({"Name": "M_Parent",
			"PSO": {"VertexShader": "Mesh_VS", "PixelShader": "Other_PS", "Domain": "Forward"}})"));
		Korvel::AssetManager& manager = Manager();
		constexpr int threadCount = 4;
		constexpr int nameCount = 3;
		std::vector<std::shared_ptr<MaterialInstanceAsset>> results(threadCount * nameCount);
		std::atomic<int> created = 0;
		std::atomic<bool> go = false;
		std::vector<std::thread> threads;
		for (int t = 0; t < threadCount; ++t)
		{
			threads.emplace_back([&, t] {
				while (!go)
				{
					std::this_thread::yield();
				}
				for (int n = 0; n < nameCount; ++n)
				{
					bool made = false;
					results[t * nameCount + n] = manager.GetMaterialInstance("MI_Thread" + std::to_string(n), "M_Parent", &made);
					created += made ? 1 : 0;
				}
			});
		}
		go = true;
		for (std::thread& thread : threads)
		{
			thread.join();
		}
		EXPECT_EQ(created, nameCount);
		for (int n = 0; n < nameCount; ++n)
		{
			const auto& first = results[n];
			ASSERT_TRUE(first);
			EXPECT_EQ(first->GetName(), "MI_Thread" + std::to_string(n));
			EXPECT_TRUE(first->GetMaterial().HasParameter("Strength"));
			for (int t = 1; t < threadCount; ++t)
			{
				EXPECT_EQ(results[t * nameCount + n], first);
			}
			EXPECT_EQ(manager.FindMaterialInstance("MI_Thread" + std::to_string(n)), first);
		}
	}
}
