# The two set-up commands of the README; every other target is a step of theirs.
.PHONY: run test bootstrap build

bootstrap:
	scripts/bootstrap

build: bootstrap
	scripts/build normal

# Checks for a display first, then installs what is missing and builds only the two programs it
# starts (scripts/run --build).
run:
	scripts/run --build

test: bootstrap
	scripts/test-all
