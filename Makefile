# The two set-up commands of the README; every other target is a step of theirs.
.PHONY: run test bootstrap build

bootstrap:
	scripts/bootstrap

build: bootstrap
	scripts/build normal

run: build
	scripts/run

test: bootstrap
	scripts/test-all
