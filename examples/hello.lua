-- A first script: prints a greeting and a few random bytes drawn from the
-- run's generator (fresh on every run unless a seed is configured).
print("Hello from korrin")
print("four random bytes:", random8(), random8(), random8(), random8())
