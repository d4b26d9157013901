#!/bin/sh
# Stands in for ovagent.exe in the installer's stage until the agent program is built.
echo "ovagent.exe: the ORVA DMI 2.0 agent is not built yet; this placeholder does nothing." >&2
exit 1
