/*
 * Keeps the registry of fuzz targets and runs each input under a heap allowance enforced through
 * the sanitizer's allocation hooks. RunInput calls a target's setup whenever it differs from the
 * last target run, installs the hooks once, then resets the held count, arms the counter, runs the
 * input and disarms it. OnMalloc and OnFree share that counter and the current target, input size
 * and label through namespace-level globals, so only allocations made while armed are counted.
 * ScratchPath and WriteScratch place files in a per-process folder that an exit handler removes.
 */
#include "FuzzTarget.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <system_error>

#include <unistd.h>

// The sanitizer runtime's allocation hooks (AddressSanitizer of g++ and
// clang alike). Weak: a build without sanitizers runs without the allowance.
extern "C"
{
	// Each weak symbol resolves to null when no sanitizer runtime is linked, which InstallHooks
	// and OnMalloc test before calling.
	__attribute__((weak)) int __sanitizer_install_malloc_and_free_hooks(void (*aMalloc)(const volatile void*, std::size_t),
		void (*aFree)(const volatile void*));
	__attribute__((weak)) std::size_t __sanitizer_get_allocated_size(const volatile void* aPointer);
	__attribute__((weak)) void __sanitizer_print_stack_trace();
}

namespace KorvelFuzz
{
	namespace
	{
		// A function-local static, so targets registering from other files' static initializers
		// find the vector already constructed, whatever the initialization order.
		std::vector<Target>& Registry()
		{
			static std::vector<Target> targets;
			return targets;
		}

		// Heap held since the current input started; frees of older blocks
		// count too, so this errs on the side of allowing.
		std::atomic<bool> theArmed{ false };
		std::atomic<int64_t> theHeld{ 0 };
		int64_t theAllowance = 0;
		// These three only feed the report printed when the allowance is crossed.
		const Target* theCurrent = nullptr;
		std::size_t theInputSize = 0;
		std::string theWhat;

		void OnMalloc(const volatile void*, std::size_t aSize)
		{
			if (!theArmed.load(std::memory_order_relaxed))
			{
				return;
			}
			// fetch_add returns the old total, so adding aSize again gives the total including
			// this block.
			const int64_t held = theHeld.fetch_add(static_cast<int64_t>(aSize), std::memory_order_relaxed) + static_cast<int64_t>(aSize);
			// exchange(false) returns true only once and disarms counting, so one allocation
			// reports and later ones, including any made while reporting, return early.
			if (held > theAllowance && theArmed.exchange(false))
			{
				std::fprintf(stderr,
					"==korvel-fuzz== %s: an input of %zu bytes%s%s holds %lld bytes of heap, beyond its allowance of %lld "
					"(this allocation: %zu bytes)\n",
					theCurrent->name, theInputSize, theWhat.empty() ? "" : " from ", theWhat.c_str(), static_cast<long long>(held),
					static_cast<long long>(theAllowance), aSize);
				if (__sanitizer_print_stack_trace)
				{
					__sanitizer_print_stack_trace();
				}
				// Aborting turns the breach into a crash that the fuzzer or the replay test
				// reports.
				std::abort();
			}
		}

		void OnFree(const volatile void* aPointer)
		{
			if (aPointer && theArmed.load(std::memory_order_relaxed))
			{
				// The free hook gets no size, so the runtime is asked for the block's size; frees
				// can push the count below zero.
				theHeld.fetch_sub(static_cast<int64_t>(__sanitizer_get_allocated_size(aPointer)), std::memory_order_relaxed);
			}
		}

		void InstallHooks()
		{
			static std::once_flag once;
			std::call_once(once, [] {
				// Both functions are required because OnFree needs the size query.
				if (__sanitizer_install_malloc_and_free_hooks && __sanitizer_get_allocated_size)
				{
					__sanitizer_install_malloc_and_free_hooks(&OnMalloc, &OnFree);
				}
			});
		}

		// Never destroyed: the removal at exit still needs the name.
		const std::filesystem::path& ScratchFolder()
		{
			static const std::filesystem::path* folder = new std::filesystem::path([] {
				std::error_code error;
				const std::filesystem::path shm = "/dev/shm";
				// /dev/shm is used when it exists, otherwise the system temp folder; the process
				// id keeps concurrent processes apart.
				const std::filesystem::path base = std::filesystem::is_directory(shm, error) ? shm : std::filesystem::temp_directory_path();
				const std::filesystem::path made = base / ("korvel-fuzz-" + std::to_string(getpid()));
				std::filesystem::create_directories(made, error);
				// Registered inside the one-time initializer, so the removal is scheduled once, on
				// the first scratch request.
				std::atexit([] {
					std::error_code ignored;
					std::filesystem::remove_all(ScratchFolder(), ignored);
				});
				return made;
			}());
			return *folder;
		}
	}

	bool Register(const Target& aTarget)
	{
		// Returns true so the macro can use the call as a static bool's initializer; names are not
		// checked, so a duplicate is appended and FindTarget returns the first.
		Registry().push_back(aTarget);
		return true;
	}

	const std::vector<Target>& GetTargets()
	{
		return Registry();
	}

	const Target* FindTarget(std::string_view aName)
	{
		for (const Target& target : Registry())
		{
			if (aName == target.name)
			{
				return &target;
			}
		}
		return nullptr;
	}

	void RunInput(const Target& aTarget, std::string_view aInput, std::string_view aWhat)
	{
		// Only the last target is remembered, so inputs that alternate between targets rerun setup
		// each time.
		static const Target* setUp = nullptr;
		if (setUp != &aTarget)
		{
			if (aTarget.options.setup)
			{
				// Runs before arming, so its allocations are not counted.
				aTarget.options.setup();
			}
			setUp = &aTarget;
			InstallHooks();
		}
		theCurrent = &aTarget;
		theInputSize = aInput.size();
		theWhat.assign(aWhat);
		// With default options, a 1000-byte input may hold 16 * 1000 + 1048576 = 1064576 bytes.
		theAllowance = static_cast<int64_t>(aTarget.options.bytesPerInputByte * aInput.size() + aTarget.options.baseBytes);
		theHeld.store(0);
		theArmed.store(true);
		aTarget.run(aInput);
		// Disarmed so allocations between inputs, such as reading the next file, are not counted.
		theArmed.store(false);
	}

	std::filesystem::path ScratchPath(std::string_view aFileName)
	{
		return ScratchFolder() / aFileName;
	}

	std::filesystem::path WriteScratch(std::string_view aFileName, std::string_view aBytes)
	{
		const std::filesystem::path path = ScratchPath(aFileName);
		// trunc replaces the previous input's file, since targets reuse one file name for every
		// input.
		std::ofstream file(path, std::ios::binary | std::ios::trunc);
		file.write(aBytes.data(), static_cast<std::streamsize>(aBytes.size()));
		return path;
	}
}
