"""Every end-to-end scenario in one list, ALL: drx_e2e.py runs them, and
lists them for CMake, which makes each a ctest test of its name (e2e.NAME).

The scenarios live by subject, each module adding its own to the list as
it is imported (the @scenario decorator of scenario_kit.py); what several
subjects share is in scenario_kit.py, the .FON files they start from and
expect in fon_fixtures.py, the tmux plumbing in tmux_drx.py.
"""

from scenario_kit import ALL, SKIPPED  # noqa: F401

import startup_scenarios  # noqa: F401,E402
import editing_scenarios  # noqa: F401,E402
import saving_scenarios  # noqa: F401,E402
import hostile_scenarios  # noqa: F401,E402
import block_scenarios  # noqa: F401,E402
import two_directory_scenarios  # noqa: F401,E402
import find_sort_duplicate_scenarios  # noqa: F401,E402
import help_scenarios  # noqa: F401,E402
import message_scenarios  # noqa: F401,E402
import render_scenarios  # noqa: F401,E402
import terminal_scenarios  # noqa: F401,E402
import input_scenarios  # noqa: F401,E402
