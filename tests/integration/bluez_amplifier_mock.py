#!/usr/bin/python3
"""A BlueZ stand-in on a private D-Bus with one Bluetooth LE amplifier.

Runs dbusmock's bluez5 template on a bus of its own (the address the Qt
Bluetooth backend is pointed at through DBUS_SYSTEM_BUS_ADDRESS), adds an
adapter, the amplifier as an LE device with its GATT service, and bridges the
GATT traffic to an amplifier program speaking a line protocol:

  to the program:   "connect", "disconnect", "write <hex>"
  from the program: "indicate <hex>" (a value change of the indicating
                    characteristic), "drop" (the device disconnects)

Usage:
  bluez_amplifier_mock.py start --state-dir DIR [options]
      Starts everything in the background, prints
      "DBUS_SYSTEM_BUS_ADDRESS=<address>" once the mock is ready and returns.
  bluez_amplifier_mock.py stop --state-dir DIR
      Stops what `start` started.
  bluez_amplifier_mock.py run --state-dir DIR [options]
      The same in the foreground until SIGTERM or SIGINT.

Options:
  --amplifier CMD   the amplifier program (default: $NORVANE_AMP_SIM, else
                    amplifier_stand_in.py next to this script)
  --no-adapter      bluetoothd without any adapter
  --powered-off     the adapter exists but is powered off (and sees no device)

The state directory holds the bus socket "bus", "pids", "ready", the logs
"mock.log" (every mocked D-Bus call), "bridge.log", and "writes.log" /
"indications.log" with one hex line per value written to the write
characteristic (write commands only: it refuses write requests, as its flags
say) / indicated by the indicating characteristic. Indications the amplifier
sends while the link is down or indications are off are dropped, as are those
still on their way when the link goes down.
"""

import argparse
import os
import shlex
import signal
import subprocess
import sys
import time

ADAPTER = 'hci0'
DEVICE_ADDRESS = 'C0:FF:EE:0A:E0:01'
DEVICE_NAME = 'Norvane DSP-12'
DEVICE_RSSI = -52
MANUFACTURER_ID = 0x0A55
MANUFACTURER_DATA = bytes([0x4E, 0x56, 0x12, 0x01])

SERVICE_UUID = '0000ae00-0000-1000-8000-00805f9b34fb'
WRITE_UUID = '0000ae01-0000-1000-8000-00805f9b34fb'
INDICATE_UUID = '0000ae02-0000-1000-8000-00805f9b34fb'
CCCD_UUID = '00002902-0000-1000-8000-00805f9b34fb'

DEVICE_PATH = f'/org/bluez/{ADAPTER}/dev_' + DEVICE_ADDRESS.replace(':', '_')
SERVICE_PATH = DEVICE_PATH + '/service0010'
WRITE_PATH = SERVICE_PATH + '/char0011'
INDICATE_PATH = SERVICE_PATH + '/char0013'
CCCD_PATH = INDICATE_PATH + '/desc0015'

MOCK_IFACE = 'org.freedesktop.DBus.Mock'
DEVICE_IFACE = 'org.bluez.Device1'
SERVICE_IFACE = 'org.bluez.GattService1'
CHARACTERISTIC_IFACE = 'org.bluez.GattCharacteristic1'
DESCRIPTOR_IFACE = 'org.bluez.GattDescriptor1'

STARTUP_TIMEOUT = 20.0
STOP_TIMEOUT = 5.0

# Method bodies run inside the dbusmock process; `self`, `args`, `dbus` and
# `objects` are defined there.
DEVICE_CONNECT = f'''
if self.props['{DEVICE_IFACE}']['Connected']:
    raise dbus.exceptions.DBusException('Already Connected', name='org.bluez.Error.AlreadyConnected')
self.UpdateProperties('{DEVICE_IFACE}', {{
    'Connected': dbus.Boolean(True), 'ServicesResolved': dbus.Boolean(True)}})
'''
DEVICE_DISCONNECT = f'''
if objects['{INDICATE_PATH}'].props['{CHARACTERISTIC_IFACE}']['Notifying']:
    objects['{INDICATE_PATH}'].UpdateProperties('{CHARACTERISTIC_IFACE}', {{'Notifying': dbus.Boolean(False)}})
self.UpdateProperties('{DEVICE_IFACE}', {{
    'Connected': dbus.Boolean(False), 'ServicesResolved': dbus.Boolean(False)}})
'''
READ_VALUE = f"ret = self.props[self.interface]['Value']"
WRITE_VALUE = "self.UpdateProperties(self.interface, {'Value': dbus.Array(args[0], signature='y')})"
NOT_CONNECTED_CHECK = f'''
if not objects['{DEVICE_PATH}'].props['{DEVICE_IFACE}']['Connected']:
    raise dbus.exceptions.DBusException('Not connected', name='org.bluez.Error.NotConnected')
'''
# The write characteristic takes write commands only, as its flags say.
WRITE_COMMAND = NOT_CONNECTED_CHECK + '''
if args[1].get('type', 'request') != 'command':
    raise dbus.exceptions.DBusException('Write not permitted', name='org.bluez.Error.NotPermitted')
'''
START_NOTIFY = NOT_CONNECTED_CHECK + "self.UpdateProperties(self.interface, {'Notifying': dbus.Boolean(True)})"
STOP_NOTIFY = "self.UpdateProperties(self.interface, {'Notifying': dbus.Boolean(False)})"


def state_file(state_dir, name):
    return os.path.join(state_dir, name)


def bus_address(state_dir):
    return 'unix:path=' + os.path.abspath(state_file(state_dir, 'bus'))


def default_amplifier():
    from_env = os.environ.get('NORVANE_AMP_SIM')
    if from_env:
        return from_env
    stand_in = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'amplifier_stand_in.py')
    return shlex.join([sys.executable, stand_in])


class Bridge:
    """Configures the mock and carries GATT traffic to and from the amplifier program."""

    def __init__(self, options, bus, log):
        import dbus
        self.dbus = dbus
        self.options = options
        self.bus = bus
        self.log = log
        self.amplifier = None
        self.output = b''
        self.line_source = None
        self.connected = False
        self.notifying = False
        self.dropping = False
        self.writes = open(state_file(options.state_dir, 'writes.log'), 'a', buffering=1)
        self.indications = open(state_file(options.state_dir, 'indications.log'), 'a', buffering=1)

    def mock(self, path):
        return self.dbus.Interface(self.bus.get_object('org.bluez', path), MOCK_IFACE)

    def configure(self):
        dbus = self.dbus
        root = dbus.Interface(self.bus.get_object('org.bluez', '/'), 'org.bluez.Mock')
        if self.options.no_adapter:
            return
        root.AddAdapter(ADAPTER, 'norvane-test')
        if self.options.powered_off:
            # A switched-off adapter sees no devices.
            self.mock(f'/org/bluez/{ADAPTER}').UpdateProperties(
                'org.bluez.Adapter1', {'Powered': dbus.Boolean(False)})
            return
        root.AddDevice(ADAPTER, DEVICE_ADDRESS, DEVICE_NAME)
        device = self.mock(DEVICE_PATH)
        device.UpdateProperties(DEVICE_IFACE, {
            'RSSI': dbus.Int16(DEVICE_RSSI),
            'UUIDs': dbus.Array([SERVICE_UUID], signature='s'),
        })
        # dbusmock's UpdateProperties cannot wrap a dictionary; Set can.
        dbus.Interface(self.bus.get_object('org.bluez', DEVICE_PATH), dbus.PROPERTIES_IFACE).Set(
            DEVICE_IFACE, 'ManufacturerData', dbus.Dictionary(
                {dbus.UInt16(MANUFACTURER_ID): dbus.Array(MANUFACTURER_DATA, signature='y',
                                                          variant_level=1)},
                signature='qv', variant_level=1))
        device.AddMethod(DEVICE_IFACE, 'Connect', '', '', DEVICE_CONNECT)
        device.AddMethod(DEVICE_IFACE, 'Disconnect', '', '', DEVICE_DISCONNECT)

        no_bytes = dbus.Array([], signature='y')
        device.AddObject(SERVICE_PATH, SERVICE_IFACE, {
            'UUID': SERVICE_UUID,
            'Device': dbus.ObjectPath(DEVICE_PATH),
            'Primary': dbus.Boolean(True),
            'Includes': dbus.Array([], signature='o'),
        }, [])
        device.AddObject(WRITE_PATH, CHARACTERISTIC_IFACE, {
            'UUID': WRITE_UUID,
            'Service': dbus.ObjectPath(SERVICE_PATH),
            'Value': no_bytes,
            'Flags': dbus.Array(['write-without-response'], signature='s'),
            'MTU': dbus.UInt16(23),
        }, [
            ('ReadValue', 'a{sv}', 'ay', READ_VALUE),
            ('WriteValue', 'aya{sv}', '', WRITE_COMMAND),
        ])
        device.AddObject(INDICATE_PATH, CHARACTERISTIC_IFACE, {
            'UUID': INDICATE_UUID,
            'Service': dbus.ObjectPath(SERVICE_PATH),
            'Value': no_bytes,
            'Notifying': dbus.Boolean(False),
            'Flags': dbus.Array(['indicate'], signature='s'),
            'MTU': dbus.UInt16(23),
        }, [
            ('ReadValue', 'a{sv}', 'ay', READ_VALUE),
            ('StartNotify', '', '', START_NOTIFY),
            ('StopNotify', '', '', STOP_NOTIFY),
        ])
        device.AddObject(CCCD_PATH, DESCRIPTOR_IFACE, {
            'UUID': CCCD_UUID,
            'Characteristic': dbus.ObjectPath(INDICATE_PATH),
            'Value': no_bytes,
            'Flags': dbus.Array(['read', 'write'], signature='s'),
        }, [
            ('ReadValue', 'a{sv}', 'ay', READ_VALUE),
            ('WriteValue', 'aya{sv}', '', WRITE_VALUE),
        ])

        # The link as BlueZ reports it, whoever changed it: Connect,
        # Disconnect, the amplifier dropping it, or a test.
        self.bus.add_signal_receiver(self.device_changed, 'PropertiesChanged',
                                     dbus.PROPERTIES_IFACE, 'org.bluez', DEVICE_PATH)
        self.bus.add_signal_receiver(self.indicate_changed, 'PropertiesChanged',
                                     dbus.PROPERTIES_IFACE, 'org.bluez', INDICATE_PATH)
        self.bus.add_signal_receiver(self.write_called, 'MethodCalled', MOCK_IFACE,
                                     'org.bluez', WRITE_PATH)
        self.start_amplifier()

    def start_amplifier(self):
        from gi.repository import GLib
        command = self.options.amplifier
        self.log(f'amplifier: {command}')
        self.amplifier = subprocess.Popen(shlex.split(command), stdin=subprocess.PIPE,
                                          stdout=subprocess.PIPE, text=True, bufsize=1)
        os.set_blocking(self.amplifier.stdout.fileno(), False)
        GLib.io_add_watch(self.amplifier.stdout.fileno(), GLib.PRIORITY_DEFAULT,
                          GLib.IO_IN | GLib.IO_HUP | GLib.IO_ERR, self.amplifier_readable)

    def tell_amplifier(self, line):
        if self.amplifier is None or self.amplifier.poll() is not None:
            self.log(f'amplifier gone, dropped: {line}')
            return
        try:
            self.amplifier.stdin.write(line + '\n')
            self.amplifier.stdin.flush()
        except OSError as error:
            self.log(f'amplifier input failed: {error}')

    def device_changed(self, interface, changed, _invalidated):
        if interface != DEVICE_IFACE or 'Connected' not in changed:
            return
        connected = bool(changed['Connected'])
        if connected == self.connected:
            return
        self.connected = connected
        if connected:
            self.tell_amplifier('connect')
            return
        self.notifying = False
        # What the amplifier sent for the lost link never arrives.
        self.read_amplifier()
        if self.output:
            lines = self.output.count(b'\n')
            self.log(f'discarded {lines} lines of the lost link')
        self.output = b''
        if self.dropping:
            self.dropping = False
        else:
            self.tell_amplifier('disconnect')

    def indicate_changed(self, interface, changed, _invalidated):
        if interface == CHARACTERISTIC_IFACE and 'Notifying' in changed:
            self.notifying = bool(changed['Notifying'])

    def write_called(self, name, args):
        if name != 'WriteValue':
            return
        data = bytes(int(b) for b in args[0]).hex()
        if str(args[1].get('type', 'request')) != 'command':
            self.log(f'refused a write request of {data}: only write commands are accepted')
            return
        self.writes.write(data + '\n')
        self.tell_amplifier('write ' + data)

    def read_amplifier(self):
        """Appends what the amplifier has written so far; False once it closed its output."""
        while True:
            try:
                data = os.read(self.amplifier.stdout.fileno(), 65536)
            except BlockingIOError:
                return True
            if not data:
                return False
            self.output += data

    def amplifier_readable(self, _fd, _condition):
        from gi.repository import GLib
        open_ = self.read_amplifier()
        # One line per idle turn, so that a change of the link (a D-Bus
        # signal) is seen between two lines.
        if b'\n' in self.output and not self.line_source:
            self.line_source = GLib.idle_add(self.amplifier_line)
        if not open_:
            self.log('amplifier closed its output')
        return open_

    def amplifier_line(self):
        line, separator, self.output = self.output.partition(b'\n')
        if not separator:
            self.output = line
            self.line_source = None
            return False
        text = line.decode(errors='replace')
        words = text.split()
        try:
            if len(words) == 2 and words[0] == 'indicate':
                self.indicate(bytes.fromhex(words[1]))
            elif words == ['drop']:
                self.drop()
            elif words:
                self.log(f'amplifier said something unknown: {text}')
        except (ValueError, self.dbus.exceptions.DBusException) as error:
            self.log(f'amplifier line {text!r} failed: {error}')
        if b'\n' in self.output:
            return True
        self.line_source = None
        return False

    def indicate(self, value):
        if not (self.connected and self.notifying):
            self.log(f'no link or indications off, dropped indication {value.hex()}')
            return
        self.indications.write(value.hex() + '\n')
        self.mock(INDICATE_PATH).UpdateProperties(
            CHARACTERISTIC_IFACE, {'Value': self.dbus.Array(value, signature='y')})

    def drop(self):
        dbus = self.dbus
        self.log('amplifier dropped the link')
        self.dropping = True
        self.mock(INDICATE_PATH).UpdateProperties(CHARACTERISTIC_IFACE,
                                                  {'Notifying': dbus.Boolean(False)})
        self.mock(DEVICE_PATH).UpdateProperties(DEVICE_IFACE, {
            'Connected': dbus.Boolean(False), 'ServicesResolved': dbus.Boolean(False)})

    def close(self):
        if self.amplifier is not None:
            stop_process(self.amplifier)
        self.writes.close()
        self.indications.close()


def stop_process(process):
    if process.poll() is not None:
        return
    process.terminate()
    try:
        process.wait(STOP_TIMEOUT)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def wait_for_name(bus, name, deadline):
    while time.monotonic() < deadline:
        if bus.name_has_owner(name):
            return True
        time.sleep(0.05)
    return False


def run(options):
    import dbus
    import dbus.mainloop.glib
    from gi.repository import GLib

    os.makedirs(options.state_dir, exist_ok=True)
    bridge_log = open(state_file(options.state_dir, 'bridge.log'), 'a', buffering=1)

    def log(line):
        bridge_log.write(f'{time.time():.3f} {line}\n')

    for name in ('bus', 'ready', 'writes.log', 'indications.log', 'mock.log'):
        try:
            os.remove(state_file(options.state_dir, name))
        except FileNotFoundError:
            pass

    children = []
    bridge = None
    try:
        address = bus_address(options.state_dir)
        daemon = subprocess.Popen(['dbus-daemon', '--session', '--nofork', '--nopidfile',
                                   '--address=' + address], stdout=bridge_log,
                                  stderr=bridge_log)
        children.append(daemon)
        environment = dict(os.environ, DBUS_SYSTEM_BUS_ADDRESS=address)
        deadline = time.monotonic() + STARTUP_TIMEOUT
        while not os.path.exists(state_file(options.state_dir, 'bus')):
            if daemon.poll() is not None or time.monotonic() > deadline:
                raise RuntimeError('dbus-daemon did not start')
            time.sleep(0.02)

        mock = subprocess.Popen([sys.executable, '-m', 'dbusmock', '--system', '--template',
                                 'bluez5', '--logfile', state_file(options.state_dir, 'mock.log')],
                                env=environment, stdout=bridge_log, stderr=bridge_log)
        children.append(mock)
        with open(state_file(options.state_dir, 'pids'), 'w') as pids:
            pids.write(f'{os.getpid()}\n{daemon.pid}\n{mock.pid}\n')

        dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
        bus = dbus.bus.BusConnection(address)
        if not wait_for_name(bus, 'org.bluez', deadline):
            raise RuntimeError('dbusmock did not claim org.bluez')
        bridge = Bridge(options, bus, log)
        bridge.configure()

        loop = GLib.MainLoop()
        for number in (signal.SIGTERM, signal.SIGINT):
            GLib.unix_signal_add(GLib.PRIORITY_HIGH, number, loop.quit)
        bus.add_signal_receiver(loop.quit, 'Disconnected', 'org.freedesktop.DBus.Local')
        with open(state_file(options.state_dir, 'ready'), 'w') as ready:
            ready.write(address + '\n')
        log(f'ready on {address}')
        loop.run()
        log('stopping')
        return 0
    except Exception as error:  # pylint: disable=broad-except
        log(f'failed: {error!r}')
        print(f'bluez_amplifier_mock: {error}', file=sys.stderr)
        return 1
    finally:
        if bridge is not None:
            bridge.close()
        for child in reversed(children):
            stop_process(child)
        for name in ('ready', 'pids', 'bus'):
            try:
                os.remove(state_file(options.state_dir, name))
            except FileNotFoundError:
                pass


def read_pids(state_dir):
    try:
        with open(state_file(state_dir, 'pids')) as pids:
            return [int(line) for line in pids if line.strip()]
    except (FileNotFoundError, ValueError):
        return []


def alive(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    except PermissionError:
        return True
    # A zombie child of ours counts as gone.
    try:
        finished, _ = os.waitpid(pid, os.WNOHANG)
        return finished == 0
    except ChildProcessError:
        return True


def stop(options):
    pids = read_pids(options.state_dir)
    if not pids:
        return 0
    supervisor = pids[0]
    if alive(supervisor):
        os.kill(supervisor, signal.SIGTERM)
    deadline = time.monotonic() + STOP_TIMEOUT
    while any(alive(pid) for pid in pids) and time.monotonic() < deadline:
        time.sleep(0.05)
    for pid in pids:
        if alive(pid):
            os.kill(pid, signal.SIGKILL)
    try:
        os.remove(state_file(options.state_dir, 'pids'))
    except FileNotFoundError:
        pass
    return 0


def start(options):
    os.makedirs(options.state_dir, exist_ok=True)
    socket = os.path.abspath(state_file(options.state_dir, 'bus'))
    if len(socket.encode()) >= 108:
        print(f'bluez_amplifier_mock: the bus socket path {socket} is too long for a Unix socket;'
              ' use a shorter --state-dir', file=sys.stderr)
        return 1
    stop(options)
    command = [sys.executable, os.path.abspath(__file__), 'run', '--state-dir',
               options.state_dir, '--amplifier', options.amplifier]
    if options.no_adapter:
        command.append('--no-adapter')
    if options.powered_off:
        command.append('--powered-off')
    with open(state_file(options.state_dir, 'output.log'), 'a') as output:
        supervisor = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=output,
                                      stderr=output, start_new_session=True)
    ready = state_file(options.state_dir, 'ready')
    deadline = time.monotonic() + STARTUP_TIMEOUT
    while not os.path.exists(ready):
        if supervisor.poll() is not None or time.monotonic() > deadline:
            print('bluez_amplifier_mock: did not start, see ' + options.state_dir,
                  file=sys.stderr)
            if supervisor.poll() is None:
                supervisor.terminate()
            return 1
        time.sleep(0.05)
    print('DBUS_SYSTEM_BUS_ADDRESS=' + bus_address(options.state_dir))
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('command', choices=['start', 'stop', 'run'])
    parser.add_argument('--state-dir', required=True)
    parser.add_argument('--amplifier', default=None)
    parser.add_argument('--no-adapter', action='store_true')
    parser.add_argument('--powered-off', action='store_true')
    options = parser.parse_args()
    if not options.amplifier:
        options.amplifier = default_amplifier()
    return {'start': start, 'stop': stop, 'run': run}[options.command](options)


if __name__ == '__main__':
    sys.exit(main())
